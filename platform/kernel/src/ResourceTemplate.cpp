// Readers of dialog and menu templates in the Windows binary layouts; every field is bounded by
// the template's size.
#include <cstring>

#include "KernelExtras.h"
#include "WinResource.h"

namespace {

// A cursor over a template it does not own. Reads return false when the bytes run out; a read made
// of several parts may then have moved the cursor already, so callers give up at the first
// failure.
class CReader {
 public:
  // Null data gets a size of 0, which makes the first read fail instead of touching the pointer.
  CReader(const void* data, SIZE_T size) : data_(static_cast<const BYTE*>(data)), size_(data ? size : 0) {}

  bool Word(WORD* value) {
    if (at_ + 2 > size_) return false;
    *value = (WORD)(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool Dword(DWORD* value) {
    // The low word comes first: 0x0040 followed by 0x0001 gives 0x00010040.
    WORD low, high;
    if (!Word(&low) || !Word(&high)) return false;
    *value = low | (DWORD)high << 16;
    return true;
  }
  bool Short(short* value) {
    WORD word;
    if (!Word(&word)) return false;
    *value = (short)word;
    return true;
  }
  bool Byte(BYTE* value) {
    if (at_ + 1 > size_) return false;
    *value = data_[at_++];
    return true;
  }
  bool Text(std::u16string* text) {
    text->clear();
    for (WORD c;;) {
      // The text must end in a zero word within the template; running out of data first is a
      // failure.
      if (!Word(&c)) return false;
      if (!c) return true;
      *text += (char16_t)c;
    }
  }
  // 0x0000: nothing; 0xFFFF: an ordinal follows; anything else starts a string.
  bool Field(ResourceField* field) {
    WORD first;
    if (at_ + 2 > size_) return false;
    // The word is read without moving on, because in a string it is already the first character. A
    // zero word goes through Text as well, which consumes it and returns an empty string.
    first = (WORD)(data_[at_] | data_[at_ + 1] << 8);
    *field = ResourceField();
    if (first == 0xFFFF) {
      at_ += 2;
      field->bOrdinal = true;
      return Word(&field->wOrdinal);
    }
    return Text(&field->text);
  }
  bool Bytes(SIZE_T count, std::vector<BYTE>* out) {
    // Comparing with the rest avoids the sum at_ + count, which could overflow.
    if (count > size_ - at_) return false;
    out->assign(data_ + at_, data_ + at_ + count);
    at_ += count;
    return true;
  }
  bool Align(SIZE_T n) {
    // Rounds up, counted from the start of the template: 18 becomes 20 for n = 4, and 20 stays 20.
    at_ = (at_ + n - 1) / n * n;
    return at_ <= size_;
  }
  SIZE_T at() const { return at_; }
  SIZE_T left() const { return size_ - at_; }
  // The position is not checked here, so callers compare it with left() first.
  void Seek(SIZE_T at) { at_ = at; }

 private:
  const BYTE* data_;
  SIZE_T size_;
  SIZE_T at_ = 0;
};

const DWORD kSetFont = 0x40;  // DS_SETFONT (DS_SHELLFONT includes it)

bool ReadClassicMenu(CReader& in, std::vector<MenuItemInfo>* items, int depth) {
  // Popups nest by recursion, so the limit keeps a deeply nested template from using up the stack.
  if (depth > 32) return false;
  for (;;) {
    MenuItemInfo item;
    WORD option, id = 0;
    if (!in.Word(&option)) return false;
    item.bPopup = (option & 0x10) != 0;
    // In the classic layout a popup has no id word, and its id stays 0.
    if (!item.bPopup && !in.Word(&id)) return false;
    if (!in.Text(&item.text)) return false;
    // The end mark belongs to the layout and not to the item, so it is taken out of the type.
    item.fType = option & ~0x80u;
    item.wID = id;
    // A separator is recognized by its flag, or by having neither an id nor a text.
    item.bSeparator = !item.bPopup && (option & 0x800 || (id == 0 && item.text.empty()));
    // The items of a submenu follow their popup directly and must be read before the next item on
    // this level.
    if (item.bPopup && !ReadClassicMenu(in, &item.items, depth + 1)) return false;
    items->push_back(std::move(item));
    if (option & 0x80) return true;  // MF_END
  }
}

bool ReadMenuEx(CReader& in, std::vector<MenuItemInfo>* items, int depth) {
  if (depth > 32) return false;
  for (;;) {
    MenuItemInfo item;
    DWORD type, state, id;
    WORD flags;
    // The text has a variable length, so what follows it starts at the next multiple of 4.
    if (!in.Dword(&type) || !in.Dword(&state) || !in.Dword(&id) || !in.Word(&flags) || !in.Text(&item.text) ||
        !in.Align(4))
      return false;
    item.fType = type;
    item.fState = state;
    item.wID = id;
    item.bPopup = (flags & 0x01) != 0;
    item.bSeparator = (type & 0x800) != 0;  // MFT_SEPARATOR
    // A help id is stored for popups alone, just before their items.
    if (item.bPopup && (!in.Dword(&item.helpID) || !ReadMenuEx(in, &item.items, depth + 1))) return false;
    items->push_back(std::move(item));
    if (flags & 0x80) return true;
  }
}

}  // namespace

BOOL KernelReadDialogTemplate(const void* pTemplate, SIZE_T cbSize, DialogTemplateInfo* pInfo) {
  if (!pInfo) return FALSE;
  // Filled locally and handed over at the end, so a failure leaves the caller's structure
  // unchanged.
  DialogTemplateInfo info;
  CReader in(pTemplate, cbSize);
  WORD count;
  WORD first[2];
  if (!in.Word(&first[0]) || !in.Word(&first[1])) return FALSE;
  // The words 1 and 0xFFFF mark the extended layout. Otherwise the same two words are the low and
  // high half of the style.
  info.bExtended = first[0] == 1 && first[1] == 0xFFFF;
  if (info.bExtended) {
    info.dlgVer = first[0];
    info.signature = first[1];
    if (!in.Dword(&info.helpID) || !in.Dword(&info.exStyle) || !in.Dword(&info.style)) return FALSE;
  } else {
    info.style = first[0] | (DWORD)first[1] << 16;
    if (!in.Dword(&info.exStyle)) return FALSE;
  }
  if (!in.Word(&count) || !in.Short(&info.x) || !in.Short(&info.y) || !in.Short(&info.cx) || !in.Short(&info.cy) ||
      !in.Field(&info.menu) || !in.Field(&info.windowClass) || !in.Text(&info.title))
    return FALSE;
  // The font fields exist just when the style has this bit; reading them regardless would shift
  // everything after them.
  if (info.style & kSetFont) {
    if (!in.Word(&info.pointSize)) return FALSE;
    if (info.bExtended && (!in.Word(&info.weight) || !in.Byte(&info.italic) || !in.Byte(&info.charset))) return FALSE;
    if (!in.Text(&info.typeface)) return FALSE;
  }
  // Each control needs at least 18 bytes: a count beyond what is left is malformed.
  if (count > in.left() / 18) return FALSE;
  for (WORD i = 0; i < count; ++i) {
    DialogItemInfo item;
    // Controls start at multiples of 4, whatever length the texts or data before them had.
    if (!in.Align(4)) return FALSE;
    if (info.bExtended) {
      // The extended layout stores the extended style before the style, the classic one the other
      // way round.
      if (!in.Dword(&item.helpID) || !in.Dword(&item.exStyle) || !in.Dword(&item.style)) return FALSE;
    } else if (!in.Dword(&item.style) || !in.Dword(&item.exStyle)) {
      return FALSE;
    }
    if (!in.Short(&item.x) || !in.Short(&item.y) || !in.Short(&item.cx) || !in.Short(&item.cy)) return FALSE;
    if (info.bExtended) {
      if (!in.Dword(&item.id)) return FALSE;
    } else {
      // The classic id has 2 bytes, the extended one 4.
      WORD id;
      if (!in.Word(&id)) return FALSE;
      item.id = id;
    }
    WORD extra;
    if (!in.Field(&item.windowClass) || !in.Field(&item.title) || !in.Word(&extra)) return FALSE;
    // A size of 6 means 6 bytes of data in the extended layout but 4 in the classic one.
    if (extra) {
      // The classic layout counts its own size word in the creation data.
      SIZE_T bytes = info.bExtended ? extra : (extra >= 2 ? extra - 2u : 0u);
      if (!info.bExtended && !in.Align(2)) return FALSE;
      if (!in.Bytes(bytes, &item.creationData)) return FALSE;
    }
    info.items.push_back(std::move(item));
  }
  *pInfo = std::move(info);
  return TRUE;
}

BOOL KernelReadMenuTemplate(const void* pTemplate, SIZE_T cbSize, std::vector<MenuItemInfo>* pItems) {
  if (!pItems) return FALSE;
  CReader in(pTemplate, cbSize);
  WORD version, offset;
  if (!in.Word(&version) || !in.Word(&offset)) return FALSE;
  std::vector<MenuItemInfo> items;
  if (version == 0) {
    if (offset > in.left()) return FALSE;
    // The classic offset counts from the end of the two header words, so 0 means that the items
    // follow at once.
    in.Seek(in.at() + offset);
    if (!ReadClassicMenu(in, &items, 0)) return FALSE;
  } else if (version == 1) {
    // The items start offset bytes after the offset field; a help id precedes them.
    if (offset < 4 || offset > in.left()) return FALSE;
    // The smallest offset, 4, leads to position 8, just past the help id at 4 to 7.
    in.Seek(4 + offset);
    if (!ReadMenuEx(in, &items, 0)) return FALSE;
  } else {
    return FALSE;
  }
  *pItems = std::move(items);
  return TRUE;
}
