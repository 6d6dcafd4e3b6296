// Media-bin commands: items imported into the bin and items deleted from it. The commands keep
// counted handles, so an undo puts back the very same item objects.
#pragma once

#include <vector>

#include "Command.h"
#include "MediaInfo.h"

class CTDocument;

class CMediaBinCommand : public CCommand {
 protected:
  explicit CMediaBinCommand(const std::vector<CRefHandle<CMediaInfo>>& items);
  void Add(bool deselect);
  void Remove(bool deselect);

 private:
  CTDocument* m_pDocument;
  std::vector<CRefHandle<CMediaInfo>> m_items;
};

class CCommandAddMediaInfo : public CMediaBinCommand {
 public:
  explicit CCommandAddMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) : CMediaBinCommand(items) {}
  void Execute() override { Add(false); }
  void Undo() override { Remove(true); }
  void Redo() override { Add(true); }
  CString GetName() const override { return u"COMMAND:MEDIA_INFO_ADD"; }
};

class CCommandRemoveMediaInfo : public CMediaBinCommand {
 public:
  explicit CCommandRemoveMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) : CMediaBinCommand(items) {}
  void Execute() override { Remove(false); }
  void Undo() override { Add(true); }
  void Redo() override { Remove(true); }
  CString GetName() const override { return u"COMMAND:MEDIA_INFO_REMOVE"; }
};
