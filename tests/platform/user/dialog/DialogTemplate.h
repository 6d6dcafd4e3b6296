// Builds DLGTEMPLATEEX templates in memory for the dialog tests, and registers them as RT_DIALOG
// resources of the test program when a test needs one by id.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KernelExtras.h"
#include "WinResource.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

class CDialogTemplate {
 public:
  CDialogTemplate(DWORD style, short x, short y, short cx, short cy, const char16_t* title = u"",
                  WORD pointSize = 8, const char16_t* face = u"MS Shell Dlg", DWORD exStyle = 0,
                  const char16_t* className = nullptr) {
    Word(1);
    Word(0xFFFF);
    Dword(0);
    Dword(exStyle);
    Dword(style);
    m_countAt = m_data.size();
    Word(0);
    Short(x);
    Short(y);
    Short(cx);
    Short(cy);
    Word(0);  // no menu
    if (className)
      Text(className);
    else
      Word(0);
    Text(title);
    if (style & DS_SETFONT) {
      Word(pointSize);
      Word(FW_NORMAL);
      m_data.push_back(0);
      m_data.push_back(1);
      Text(face);
    }
  }
  // A control of a named class.
  CDialogTemplate& Control(const char16_t* cls, const char16_t* text, DWORD id, DWORD style, short x, short y,
                           short cx, short cy, DWORD exStyle = 0) {
    Item(exStyle, style | WS_CHILD | WS_VISIBLE, x, y, cx, cy, id);
    Text(cls);
    Text(text);
    Word(0);
    return *this;
  }
  // A control of an ordinal class (0x80 Button .. 0x85 ComboBox).
  CDialogTemplate& Control(WORD ordinal, const char16_t* text, DWORD id, DWORD style, short x, short y, short cx,
                           short cy, DWORD exStyle = 0) {
    Item(exStyle, style | WS_CHILD | WS_VISIBLE, x, y, cx, cy, id);
    Word(0xFFFF);
    Word(ordinal);
    Text(text);
    Word(0);
    return *this;
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_data.data()); }
  const std::vector<BYTE>& Bytes() const { return m_data; }

 private:
  void Item(DWORD exStyle, DWORD style, short x, short y, short cx, short cy, DWORD id) {
    while (m_data.size() % 4) m_data.push_back(0);
    Dword(0);
    Dword(exStyle);
    Dword(style);
    Short(x);
    Short(y);
    Short(cx);
    Short(cy);
    Dword(id);
    WORD n;
    std::memcpy(&n, m_data.data() + m_countAt, 2);
    ++n;
    std::memcpy(m_data.data() + m_countAt, &n, 2);
  }
  void Word(WORD w) { Raw(&w, 2); }
  void Short(short s) { Raw(&s, 2); }
  void Dword(DWORD d) { Raw(&d, 4); }
  void Text(const char16_t* s) {
    for (; s && *s; ++s) Word(static_cast<WORD>(*s));
    Word(0);
  }
  void Raw(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    m_data.insert(m_data.end(), b, b + n);
  }
  std::vector<BYTE> m_data;
  size_t m_countAt = 0;
};

// Registers templates as RT_DIALOG resources of the test program. The kernel finds the module
// from the table's address, so the object must have static storage (a global).
class CDialogResources {
 public:
  void Add(WORD id, const CDialogTemplate& t) {
    auto data = std::make_unique<std::vector<BYTE>>(t.Bytes());
    KERNEL_RESOURCE_ENTRY e{};
    e.wTypeId = 5;  // RT_DIALOG
    e.wNameId = id;
    e.pData = data->data();
    e.cbData = static_cast<DWORD>(data->size());
    m_entries.push_back(e);
    m_data.push_back(std::move(data));
  }
  void Register() {
    if (m_table.pEntries) KernelUnregisterResources(&m_table);
    m_table.pEntries = m_entries.data();
    m_table.cEntries = static_cast<UINT>(m_entries.size());
    KernelRegisterResources(&m_table, nullptr);
  }
  ~CDialogResources() {
    if (m_table.pEntries) KernelUnregisterResources(&m_table);
  }

 private:
  std::vector<std::unique_ptr<std::vector<BYTE>>> m_data;
  std::vector<KERNEL_RESOURCE_ENTRY> m_entries;
  KERNEL_RESOURCE_TABLE m_table{};
};
