// CEditCommands: the main frame's Edit commands (undo, redo, the clipboard, split, the deletes,
// select and deselect all, copying image properties, the remove-all commands) and their update
// handlers. The frame routes its command messages here first (EditCommandTarget). UI thread only.
#pragma once

#include "afxwin.h"

enum {
  ID_EDIT_UNDO_COMMAND = 162,
  ID_EDIT_REDO_COMMAND = 163,
  ID_EDIT_COPY_COMMAND = 164,
  ID_EDIT_CUT_COMMAND = 165,
  ID_EDIT_PASTE_COMMAND = 166,
  ID_EDIT_SPLIT_COMMAND = 167,
  ID_EDIT_DELETE_COMMAND = 168,
  ID_EDIT_FORWARD_DELETE_COMMAND = 169,
  ID_EDIT_REMOVE_ALL_CAPTIONS = 170,
  ID_EDIT_SELECT_ALL_COMMAND = 173,
  ID_EDIT_DESELECT_ALL_COMMAND = 174,
  ID_EDIT_REMOVE_ALL_FROM_TIMELINE = 176,
  ID_EDIT_REMOVE_ALL_FROM_BIN = 177,
  ID_EDIT_COPY_PROPERTIES = 3014,
  ID_EDIT_PASTE_PROPERTIES = 3015,
};

class CTDocument;

class CEditCommands : public CCmdTarget {
 public:
  // Whether the timeline holds elements, and whether all of them are selected.
  static int CountTimelineElements(CTDocument* doc);

 protected:
  afx_msg void OnUndo();
  afx_msg void OnRedo();
  afx_msg void OnCopy();
  afx_msg void OnCut();
  afx_msg void OnPaste();
  afx_msg void OnSplit();
  afx_msg void OnDelete();
  afx_msg void OnForwardDelete();
  afx_msg void OnRemoveAllCaptions();
  afx_msg void OnSelectAll();
  afx_msg void OnDeselectAll();
  afx_msg void OnRemoveAllFromTimeline();
  afx_msg void OnRemoveAllFromBin();
  afx_msg void OnCopyProperties();
  afx_msg void OnPasteProperties();
  afx_msg void OnUpdateCommand(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void Refresh();
  void RedrawViewer();
};

// The frame's one edit command target.
CEditCommands& EditCommandTarget();
