// The "Media Details" dialogs of the media bin, one per media kind: the Source section and the
// kind's sections (video: Video and Audio; audio: Audio; image: Image Info), rows of a label and a
// value, and OK. The family shares this base: its rows, value formats, styling and layout; a kind
// lists its groups and rows. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "CustomBaseDlg.h"
#include "MXGroupBox.h"
#include "MXStatic.h"
#include "XTPButton.h"

class CMediaInfo;

class CMediaDetailsDialog : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CMediaDetailsDialog)
 public:
  CMediaDetailsDialog(UINT templateId, int height);
  ~CMediaDetailsDialog() override;

  void SetMediaInfo(CMediaInfo* item) { m_pItem = item; }
  BOOL OnInitDialog() override;

  // Value formats shared by the kinds.
  static CString FormatDuration(double seconds);      // h:mm:ss;ff at 30 frames a second
  static CString FormatChannels(int channels);        // "1 (mono)", "2 (stereo)", else the count
  static CString FormatColors(int bitDepth);          // "24b" above 8 bits, else 2^n
  static CString FormatKbps(int bitsPerSecond);       // "%d kbps"

  struct Row {
    UINT labelId, valueId;
    const char16_t* key;
    const char16_t* label;
    int top;          // 96-dpi units below the title band
    int labelRight;   // 120, or 125 for the video dialog's Modified label
    CString value;
    bool shown = true;
  };
  struct Group {
    UINT id;
    const char16_t* key;
    const char16_t* title;
    CRect rect;  // 96-dpi units below the title band
  };
  const std::vector<Row>& GetRows() const { return m_rows; }
  // The value shown in a row, by its value control id (empty when the dialog has no such row).
  CString GetValueText(UINT valueId) const;

 protected:
  // The kind fills the groups, the rows with their values, and the OK button's rectangle.
  virtual void BuildRows() = 0;
  void AddSourceRows(bool withDuration, int firstTop, int modifiedLabelRight);
  void AddRow(UINT labelId, UINT valueId, const char16_t* key, const char16_t* label, int top, const CString& value);
  void Layout();

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 protected:
  CMediaInfo* m_pItem;  // the caller keeps it alive for the modal run
  int m_nHeight;
  std::vector<Row> m_rows;
  std::vector<Group> m_groups;
  CRect m_rcOK;
  std::vector<std::unique_ptr<CMXGroupBox>> m_groupBoxes;
  std::vector<std::unique_ptr<CMXStatic>> m_statics;
  CXTPButton m_btnOK;
  BOOL m_bBound;
};

class CVideoDetailsDialog : public CMediaDetailsDialog {
 public:
  CVideoDetailsDialog() : CMediaDetailsDialog(320, 440) {}

 protected:
  void BuildRows() override;
};

class CAudioDetailsDialog : public CMediaDetailsDialog {
 public:
  CAudioDetailsDialog() : CMediaDetailsDialog(321, 310) {}

 protected:
  void BuildRows() override;
};

class CImageDetailsDialog : public CMediaDetailsDialog {
 public:
  CImageDetailsDialog() : CMediaDetailsDialog(322, 265) {}

 protected:
  void BuildRows() override;
};
