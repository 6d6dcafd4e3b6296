// The texts a person sees: every text the GDI paints while a CVisibleTexts lives, the window texts
// of a window and its descendants (with the items of their combo boxes), and the items of menus; and which of them are raw resource ids
// ("IDS_...", "MX_...", "IDC_..." and the like) instead of words.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "GdiExtras.h"
#include "Utf.h"
#include "windows.h"

class CVisibleTexts {
 public:
  CVisibleTexts() {
    std::lock_guard<std::mutex> guard(Lock());
    Current() = this;
    GdiSetTextSink(&CVisibleTexts::Sink);
  }
  ~CVisibleTexts() {
    GdiSetTextSink(nullptr);
    std::lock_guard<std::mutex> guard(Lock());
    Current() = nullptr;
  }
  CVisibleTexts(const CVisibleTexts&) = delete;
  CVisibleTexts& operator=(const CVisibleTexts&) = delete;

  void Add(const std::u16string& text) {
    std::lock_guard<std::mutex> guard(Lock());
    if (!text.empty()) m_texts.insert(text);
  }
  // The window's text and those of all its descendants; a combo box's items too, which its list
  // shows when dropped.
  void AddWindowTexts(HWND root) {
    AddWindowText(root);
    ::EnumChildWindows(
        root,
        [](HWND child, LPARAM self) -> BOOL {
          reinterpret_cast<CVisibleTexts*>(self)->AddWindowText(child);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
  }
  // Every item's text of a menu and its submenus.
  void AddMenu(HMENU menu, int depth = 0) {
    if (!menu || depth > 8) return;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
      WCHAR text[512] = {};
      if (::GetMenuStringW(menu, static_cast<UINT>(i), text, 512, MF_BYPOSITION) > 0) Add(text);
      AddMenu(::GetSubMenu(menu, i), depth + 1);
    }
  }

  // A text holding a raw id: an id prefix and an underscore at the start of a word.
  static bool IsRawId(const std::u16string& text) {
    static const char16_t* const prefixes[] = {u"IDS_", u"IDC_", u"IDD_", u"IDM_", u"IDR_", u"IDB_", u"IDP_", u"MX_"};
    for (const char16_t* prefix : prefixes) {
      const std::u16string p = prefix;
      for (size_t at = text.find(p); at != std::u16string::npos; at = text.find(p, at + 1)) {
        const char16_t c = at == 0 ? u' ' : text[at - 1];
        const bool wordStart = !((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));
        if (wordStart && at + p.size() < text.size()) return true;
      }
    }
    return false;
  }
  // The texts seen so far that are raw ids, as UTF-8.
  std::vector<std::string> RawIds() const {
    std::lock_guard<std::mutex> guard(Lock());
    std::vector<std::string> raw;
    for (const std::u16string& t : m_texts)
      if (IsRawId(t)) raw.push_back(Utf16ToUtf8(t));
    return raw;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> guard(Lock());
    return m_texts.size();
  }
  bool Seen(const std::u16string& text) const {
    std::lock_guard<std::mutex> guard(Lock());
    for (const std::u16string& t : m_texts)
      if (t.find(text) != std::u16string::npos) return true;
    return false;
  }

 private:
  void AddWindowText(HWND hwnd) {
    WCHAR text[1024] = {};
    if (::GetWindowTextW(hwnd, text, 1024) > 0) Add(text);
    WCHAR cls[16] = {};
    if (::GetClassNameW(hwnd, cls, 16) <= 0 || std::u16string(cls) != u"ComboBox") return;
    const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
    if (!(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS)) {
      const LRESULT count = ::SendMessageW(hwnd, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count && i < 256; ++i) {
        const LRESULT length = ::SendMessageW(hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length <= 0 || length >= 1024) continue;
        WCHAR item[1024] = {};
        if (::SendMessageW(hwnd, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)) > 0) Add(item);
      }
    }
  }
  static void Sink(LPCWSTR text, int length) {
    std::lock_guard<std::mutex> guard(Lock());
    if (Current() && length > 0) Current()->m_texts.insert(std::u16string(text, static_cast<size_t>(length)));
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static CVisibleTexts*& Current() {
    static CVisibleTexts* current = nullptr;
    return current;
  }

  std::set<std::u16string> m_texts;
};
