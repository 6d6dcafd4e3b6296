// COrvaneCaptureApp: the recorder's application object. It makes sure one recorder runs (a second
// start brings the first one's panel to the front and ends), keeps what the recorder's windows
// share (program, theme and language paths, the option store, colours, fonts, the two hot keys,
// the last saved recording and the skin pictures the main panel loads), runs the main panel
// modally and saves the options at exit.
#pragma once

#include "AfxString.h"
#include "afxwin.h"
#include "capture/Options.h"
#include "capture/RecorderSkin.h"

namespace Capture {

class COrvaneCaptureApp : public CWinApp {
 public:
  COrvaneCaptureApp();
  ~COrvaneCaptureApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  COptions* GetOptions() const { return m_pOptions; }
  const CString& GetAppFolder() const { return m_strAppFolder; }
  const CString& GetRegistryRoot() const { return m_strRegistryRoot; }
  const CString& GetThemeFolder() const { return m_strThemeFolder; }
  CString GetLanguageFile() const { return m_strLanguageFile; }
  const CString& GetLastRecording() const { return m_strLastRecording; }
  void SetLastRecording(const CString& path) { m_strLastRecording = path; }
  CFont* GetClockFont() const { return m_pClockFont; }
  CFont* GetTextFont() const { return m_pTextFont; }

  // Program folder, theme folder (by the screen's DPI step) and language file from the path of
  // the executable.
  void InitFolders(const CString& exePath);
  // Makes the option store (its groups load on first use).
  void CreateOptions();
  void DeleteOptions();

  // Both hot keys from the hot-key group into the fields below.
  void LoadHotkeys();
  void ReloadHotkeys() { LoadHotkeys(); }
  // which 0: start, else save.
  void ReadHotkey(int which, int* virtualKey, int* hasKey, int* modifiers);
  void GetHotkey(int which, int* virtualKey, int* hasKey, int* modifiers) const;
  BOOL RegisterHotKey(HWND hwnd, int id, int hasKey, int modifiers, UINT virtualKey);
  // The last system error in a message box ("<text> with error <code>: <system text>").
  DWORD ShowLastError(const CString& text);

  // Modifier code 0-7 of the flags, and the MOD_* flags of a code (0 for 0 and unknown codes).
  static int ModifierCode(int ctrl, int shift, int alt);
  static UINT ModifierFlags(int code);
  // The virtual key of a stored key name: false for the none item (in English, or as the
  // language file names it); "Print Screen" is the Print key.
  static bool KeyFromName(const CString& name, const CString& noneText, int* virtualKey);

  // The first instance's panel found and brought to the front; rounds of one walk over the
  // top-level windows and one look for another process's panel event, one second apart; FALSE
  // at once when the first instance has ended in between.
  BOOL FindRunningInstance(int rounds = 1000);
  // Whether another process still holds the single-instance semaphore (this one's handle is let
  // go and the semaphore made again, so this process holds it either way).
  bool AnotherInstanceHolds();

  // The skin pictures (the main panel's, or a test's), and the accessors of the dialogs.
  void SetSkin(const CRecorderSkin* skin) { m_pSkin = skin; }
  const CSkinPicture& GetSkinPicture(CRecorderSkin::Image image) const;
  const CSkinPicture& GetComboArrowImage() const { return GetSkinPicture(CRecorderSkin::ComboArrow); }
  const CSkinPicture& GetDialogCloseImage() const { return GetSkinPicture(CRecorderSkin::DialogClose); }
  const CSkinPicture& GetErrorImage() const { return GetSkinPicture(CRecorderSkin::Error); }
  const CSkinPicture& GetWarningImage() const { return GetSkinPicture(CRecorderSkin::Warning); }
  const CSkinPicture& GetWatermarkPositionImage() const { return GetSkinPicture(CRecorderSkin::WatermarkPosition); }
  const CSkinPicture& GetWatermarkSliderLeftImage() const { return GetSkinPicture(CRecorderSkin::WatermarkSliderLeft); }
  const CSkinPicture& GetWatermarkSliderRightImage() const {
    return GetSkinPicture(CRecorderSkin::WatermarkSliderRight);
  }
  const CSkinPicture& GetWatermarkSliderHeadImage() const { return GetSkinPicture(CRecorderSkin::WatermarkSliderHead); }
  const CSkinPicture& GetAboutBannerImage() const { return GetSkinPicture(CRecorderSkin::AboutBanner); }

  // The fixed palette.
  const COLORREF m_crLine = 0x1D1912;        // #12191D
  const COLORREF m_crHeading = 0xDFD8CE;     // #CED8DF
  const COLORREF m_crBackground = 0x322B21;  // #212B32
  const COLORREF m_crText = 0xB5B0AA;        // #AAB0B5
  const COLORREF m_crFieldBack = 0x29241A;   // #1A2429

  // The single-instance semaphore's name ("QELSCInstance 3!") and the first instance's title.
  static const char16_t* const kInstanceName;
  static const char16_t* const kWindowTitle;
  // The event a shown panel watches for second starts (a per-user named object).
  static const char16_t* const kPanelEventName;

 private:
  DWORD m_dwRestartManagerSupportFlags;
  CFont* m_pClockFont;
  CFont* m_pTextFont;
  CString m_strAppFolder;
  CString m_strRegistryRoot;
  CString m_strThemeFolder;
  CString m_strLanguageFile;
  CString m_strLastRecording;
  int m_bStartHasKey = 0, m_bSaveHasKey = 0;
  int m_nStartVirtualKey = 0, m_nSaveVirtualKey = 0;
  int m_nStartModifiers = 0, m_nSaveModifiers = 0;
  ULONG_PTR m_gdiplusToken = 0;
  CString m_strWindowTitle, m_strTitlePrefix;
  HANDLE m_hInstanceSemaphore = nullptr;
  COptions* m_pOptions = nullptr;
  const CRecorderSkin* m_pSkin = nullptr;
};

// The application object, or null when the process has none.
COrvaneCaptureApp* GetCaptureApp();
// The text of the key in the application's language file (the English default without one).
CString AppString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText);
// A group of the application's option store; an empty reference without a store.
CLockedOptionsRef AppGroup(CLockedOptionsRef (COptions::*group)());

}  // namespace Capture
