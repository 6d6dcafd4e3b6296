// Skinning and theme resources of the toolkit.
// - CXTPSkinManager: the skin applied to a program's windows. A skin file (".cjstyles") and its
//   scheme (".ini") are recorded when the file exists; the file's own contents are not read:
//   the stand-in's windows always draw the dark look, and schema colours set by the program are
//   kept for those who ask (GetSchemaColor).
// - CXTPResourceImages: the folder and theme name (such as "VISUALSTUDIO2015DARK_INI") the themes
//   take their images from. Recorded; SetHandle fails when the folder does not exist.
#pragma once

#include <map>

#include "AfxString.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

#define XTP_SKIN_APPLYFRAME 0x0001
#define XTP_SKIN_APPLYCOLORS 0x0002
#define XTP_SKIN_APPLYMETRICS 0x0004

class CXTPSkinManager {
 public:
  void SetApplyOptions(DWORD dwOptions) { m_dwApplyOptions = dwOptions; }
  DWORD GetApplyOptions() const { return m_dwApplyOptions; }
  // An empty path removes the skin (TRUE). A missing file loads nothing and returns FALSE.
  BOOL LoadSkin(LPCTSTR lpszResourcePath, LPCTSTR lpszIniFileName = nullptr);
  BOOL IsSkinLoaded() const { return !m_strSkinPath.IsEmpty(); }
  const CString& GetSkinPath() const { return m_strSkinPath; }
  const CString& GetSchemaName() const { return m_strSchema; }
  void SetAutoApplyNewWindows(BOOL bAutoApply) { m_bAutoApplyWindows = bAutoApply; }
  BOOL GetAutoApplyNewWindows() const { return m_bAutoApplyWindows; }
  void SetAutoApplyNewThreads(BOOL bAutoApply) { m_bAutoApplyThreads = bAutoApply; }
  BOOL GetAutoApplyNewThreads() const { return m_bAutoApplyThreads; }
  // Colours of the loaded scheme, by index; CLR_NONE for one never set. Cleared by LoadSkin.
  void SetSchemaColor(int nIndex, COLORREF clr) { m_colors[nIndex] = clr; }
  COLORREF GetSchemaColor(int nIndex) const;

 private:
  DWORD m_dwApplyOptions = XTP_SKIN_APPLYFRAME | XTP_SKIN_APPLYCOLORS | XTP_SKIN_APPLYMETRICS;
  CString m_strSkinPath;
  CString m_strSchema;
  BOOL m_bAutoApplyWindows = TRUE;
  BOOL m_bAutoApplyThreads = TRUE;
  std::map<int, COLORREF> m_colors;
};

CXTPSkinManager* XTPSkinManager();

class CXTPResourceImages {
 public:
  BOOL SetHandle(LPCTSTR lpszFolder, LPCTSTR lpszThemeName);
  const CString& GetFolder() const { return m_strFolder; }
  const CString& GetThemeName() const { return m_strThemeName; }

 private:
  CString m_strFolder;
  CString m_strThemeName;
};

CXTPResourceImages* XTPResourceImages();
