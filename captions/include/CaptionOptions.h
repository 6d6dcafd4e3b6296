// CCaptionOptions: the caption style shared by every caption of the project (font family and size,
// alignment preset, vertical position, text and background colour, background opacity), kept in
// the option store's registry key. Values are taken as they are (no range checks); only the font
// must name an installed family.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "AfxString.h"
#include "OptionsTemplate.h"

class COptions;

class CCaptionOptions : public COptionsTemplate {
 public:
  explicit CCaptionOptions(const CString& keyName);

  void Load() override;
  void Save() override;
  void ResetToDefaults() override;
  COptionsTemplate* Snapshot() const override { return new CCaptionOptions(*this); }
  void RestoreSnapshot(const COptionsTemplate& other) override {
    *this = static_cast<const CCaptionOptions&>(other);
  }

  int GetAlignmentPreset() const { return m_nAlignmentPreset; }
  void SetAlignmentPreset(int preset) { m_nAlignmentPreset = preset; }
  CString GetFontType() const { return m_strFontType; }
  // Keeps the previous font when the name is not an installed family.
  void SetFontType(const CString& name);
  COLORREF GetBkgColor() const { return m_crBkgColor; }
  void SetBkgColor(COLORREF colour) { m_crBkgColor = colour; }
  int GetFontSize() const { return m_nFontSize; }
  void SetFontSize(int size) { m_nFontSize = size; }
  COLORREF GetTextColor() const { return m_crTextColor; }
  void SetTextColor(COLORREF colour) { m_crTextColor = colour; }
  int GetOpacity() const { return m_nOpacity; }
  void SetOpacity(int opacity) { m_nOpacity = opacity; }
  int GetPosition() const { return m_nPosition; }
  void SetPosition(int position) { m_nPosition = position; }

  // Letter case is ignored; the list is read once, when first asked for (a snapshot shares it).
  bool IsFontInstalled(const CString& name) const;
  const std::vector<CString>& GetInstalledFamilies() const;

  // Makes the option store create this group for its caption slot.
  static void Register(COptions& store);

 private:
  CCaptionOptions(const CCaptionOptions&) = default;
  CCaptionOptions& operator=(const CCaptionOptions&) = default;
  void SetDefaults();

  int m_nAlignmentPreset = 0;
  CString m_strFontType;
  COLORREF m_crBkgColor = 0;
  int m_nFontSize = 36;
  COLORREF m_crTextColor = 0xFFFFFF;
  int m_nOpacity = 100;
  int m_nPosition = 0;
  // Reading the installed families starts the font system, which a program that draws no text
  // (the command-line producer of a project without captions) need not start at all.
  struct CInstalledFamilies {
    std::once_flag read;
    std::vector<CString> names;
  };
  std::shared_ptr<CInstalledFamilies> m_installedFamilies = std::make_shared<CInstalledFamilies>();
};
