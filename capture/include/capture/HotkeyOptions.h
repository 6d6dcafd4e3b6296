// CHotkeyOptions: the recorder's two global hot keys, start (also pause and resume) and save, each
// as Ctrl, Shift and Alt flags and a key stored as the text of its item in the hot-key page's list.
#pragma once

#include <cstdint>

#include "OptionsTemplate.h"

namespace Capture {

class CHotkeyOptions : public COptionsTemplate {
 public:
  explicit CHotkeyOptions(const CString& keyName);

  void Load() override;
  void Save() override;
  COptionsTemplate* Snapshot() const override { return new CHotkeyOptions(*this); }
  void RestoreSnapshot(const COptionsTemplate& copy) override { *this = static_cast<const CHotkeyOptions&>(copy); }

  int32_t GetStartCtrl() const { return m_bStartCtrl; }
  void SetStartCtrl(int32_t v) { m_bStartCtrl = v; }
  int32_t GetStartShift() const { return m_bStartShift; }
  void SetStartShift(int32_t v) { m_bStartShift = v; }
  int32_t GetStartAlt() const { return m_bStartAlt; }
  void SetStartAlt(int32_t v) { m_bStartAlt = v; }
  const CString& GetStartKey() const { return m_strStartKey; }
  void SetStartKey(const CString& v) { m_strStartKey = v; }
  int32_t GetSaveCtrl() const { return m_bSaveCtrl; }
  void SetSaveCtrl(int32_t v) { m_bSaveCtrl = v; }
  int32_t GetSaveShift() const { return m_bSaveShift; }
  void SetSaveShift(int32_t v) { m_bSaveShift = v; }
  int32_t GetSaveAlt() const { return m_bSaveAlt; }
  void SetSaveAlt(int32_t v) { m_bSaveAlt = v; }
  const CString& GetSaveKey() const { return m_strSaveKey; }
  void SetSaveKey(const CString& v) { m_strSaveKey = v; }

 private:
  int32_t m_bStartCtrl = 0;
  int32_t m_bStartShift = 0;
  int32_t m_bStartAlt = 0;
  CString m_strStartKey = u"F9";
  int32_t m_bSaveCtrl = 0;
  int32_t m_bSaveShift = 0;
  int32_t m_bSaveAlt = 0;
  CString m_strSaveKey = u"F10";
};

}  // namespace Capture
