// CWebApp: the web browser control in a child window of class "HTMLCtrlClassName". The first page
// loads inside; later navigations go to the user's browser (web addresses only) unless the owner
// keeps every navigation inside with SetNavigationMode(0). The page zoom can follow the screen DPI.
#pragma once

#include "Container.h"
#include "EventSink.h"
#include "ExDisp.h"

// The host options of the constructor.
enum {
  HTMLCTRL_CONTEXTMENU = 0x01,
  HTMLCTRL_SCROLLBARS = 0x02,
  HTMLCTRL_NOT_DIALOG = 0x04,
  HTMLCTRL_DROPTARGET = 0x08,
  HTMLCTRL_NO3DBORDER = 0x10,
};

// Registers "HTMLCtrlClassName" and keeps the instance for the host windows.
BOOL RegisterHtmlCtrlClass(HINSTANCE instance);

class CWebApp {
 public:
  explicit CWebApp(int hostOptions);
  virtual ~CWebApp();
  CWebApp(const CWebApp&) = delete;
  CWebApp& operator=(const CWebApp&) = delete;

  virtual BOOL WantSilent();
  virtual void OnStatusTextChange(LPCWSTR text);
  virtual void OnTitleChange(LPCWSTR title);
  virtual void OnDownloadBegin();
  virtual void OnDownloadComplete();
  virtual void OnPropertyChange(LPCWSTR name);
  virtual void OnCommandStateChange(long command, VARIANT_BOOL enable);
  virtual void OnBeforeNavigate2(IDispatch* dispatch, VARIANT* url, VARIANT* flags, VARIANT* targetFrame,
                                 VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel);
  virtual void OnNavigateComplete2(IDispatch* dispatch, VARIANT* url);
  virtual void OnNavigateError(IDispatch* dispatch, VARIANT* url, VARIANT* targetFrame, VARIANT* statusCode,
                               VARIANT_BOOL* cancel);

  HWND CreateHostWindow(HWND parent, int showCommand);
  // 0: every navigation stays in the control; 1: back to the default policy.
  void SetNavigationMode(int handLinksToShell);
  void Navigate(LPCWSTR address);
  BOOL TranslateAccelerator(MSG* message);
  void SetDpiZoom(int on) { m_bDpiZoom = on; }

  HWND GetHostWindow() const { return m_hWnd; }
  IWebBrowser* GetBrowser() const { return m_pBrowser; }
  int GetNavigationState() const { return m_nNavigationState; }
  int CanGoForward() const { return m_bCanGoForward; }
  int CanGoBack() const { return m_bCanGoBack; }

  // The window procedure of "HTMLCtrlClassName".
  static LRESULT CALLBACK HostWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void CreateBrowser(HWND hWnd);
  void DestroyBrowser();
  IConnectionPoint* FindEventsConnection() const;

  HWND m_hWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  CContainer* m_pContainer = nullptr;
  IWebBrowser* m_pBrowser = nullptr;
  int m_bBrowserIsOld = 0;  // the control offers IWebBrowser only
  DWORD m_dwCookie = 0;
  CEventSink* m_pEventSink = nullptr;
  int m_bCanGoForward = 0, m_bCanGoBack = 0;
  int m_nNavigationState = 0;  // 0 at first, 1 after the first navigation, -1 everything inside
  int m_nHostOptions = 0;
  int m_bDpiZoom = 0;
  int m_nBaseZoom = 0;  // 0 = not read yet
};
