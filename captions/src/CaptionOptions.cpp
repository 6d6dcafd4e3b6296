/*
 * Keeps the caption style values under one registry key of the current user. Construction fills
 * the fields with defaults and then reads the key; Save writes the fields back under the value
 * names that Load reads. A font name from the registry or from SetFontType is taken only if it
 * matches an installed family, so the family list is built on the first such check. Register hands
 * the option store the factory that creates the group.
 */
#include "CaptionOptions.h"

#include "DualRegKey.h"
#include "Options.h"
#include "gdiplus.h"

namespace {
const char16_t kCaptionDefaultFont[] = u"Tahoma";
}

CCaptionOptions::CCaptionOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) {
  SetDefaults();
  Load();
}

const std::vector<CString>& CCaptionOptions::GetInstalledFamilies() const {
  CInstalledFamilies& list = *m_installedFamilies;
  // The families are enumerated once per list, even when several threads ask together, so a font
  // installed later is not found through the same list. GDI+ must be running by then, and the
  // constructor can already get here through Load.
  std::call_once(list.read, [&list] {
    Gdiplus::InstalledFontCollection installed;
    int count = installed.GetFamilyCount();
    std::vector<Gdiplus::FontFamily> families((size_t)count);
    int found = 0;
    installed.GetFamilies(count, families.data(), &found);
    for (int i = 0; i < found; ++i) {
      WCHAR name[LF_FACESIZE] = {};
      families[(size_t)i].GetFamilyName(name, 0);
      list.names.push_back(CString(name));
    }
  });
  return list.names;
}

void CCaptionOptions::SetDefaults() {
  m_nAlignmentPreset = 0;
  m_strFontType = kCaptionDefaultFont;
  m_crBkgColor = 0;
  m_nFontSize = 36;
  m_crTextColor = 0xFFFFFF;
  m_nOpacity = 100;
  m_nPosition = 0;
}

void CCaptionOptions::ResetToDefaults() { SetDefaults(); }

bool CCaptionOptions::IsFontInstalled(const CString& name) const {
  // No family is nameless; saved projects without a caption font name none.
  if (name.IsEmpty()) return false;
  for (const CString& family : GetInstalledFamilies())
    if (family.CompareNoCase(name) == 0) return true;
  return false;
}

void CCaptionOptions::SetFontType(const CString& name) {
  if (IsFontInstalled(name)) m_strFontType = name;
}

void CCaptionOptions::Load() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  m_nAlignmentPreset = (int)key.GetDWORD(u"CaptionAlignmentPreset", 0);
  // Set first, so that a missing value or a family no longer installed leaves the default and not
  // the name from an earlier load.
  m_strFontType = kCaptionDefaultFont;
  DWORD size = 0;
  if (BYTE* data = key.QueryString(u"CaptionFontType", &size)) {
    // The buffer ends in two zero bytes even when the value was stored without its terminator.
    CString stored(reinterpret_cast<const WCHAR*>(data));
    delete[] data;
    if (IsFontInstalled(stored)) m_strFontType = stored;
  }
  m_crBkgColor = key.GetDWORD(u"CaptionBkgColor", 0);
  m_nFontSize = (int)key.GetDWORD(u"CaptionFontSize", 36);
  m_crTextColor = key.GetDWORD(u"CaptionTextColor", 0xFFFFFF);
  // The value name must stay letter for letter the one in Save; changed on one side, the stored
  // opacity would be missed and read as 100.
  m_nOpacity = (int)key.GetDWORD(u"CaptionOpacoity", 100);
  m_nPosition = (int)key.GetDWORD(u"CaptionPosition", 0);
}

void CCaptionOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"CaptionAlignmentPreset", (DWORD)m_nAlignmentPreset);
  key.SetString(u"CaptionFontType", m_strFontType);
  key.SetDWORD(u"CaptionBkgColor", m_crBkgColor);
  key.SetDWORD(u"CaptionFontSize", (DWORD)m_nFontSize);
  key.SetDWORD(u"CaptionTextColor", m_crTextColor);
  key.SetDWORD(u"CaptionOpacoity", (DWORD)m_nOpacity);
  key.SetDWORD(u"CaptionPosition", (DWORD)m_nPosition);
}

void CCaptionOptions::Register(COptions& store) {
  store.SetGroupFactory(COptions::SlotCaption,
                        [](const CString& keyName) -> COptionsTemplate* { return new CCaptionOptions(keyName); });
}
