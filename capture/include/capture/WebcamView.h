// CWebcamView: the live webcam picture in the main panel's picture area. A frame thread of its own
// reads the engine's camera, copies each picture into a streaming texture of an SDL renderer over
// the area's window and has the window show it (its paint calls PaintTo on the UI thread).
//
// Threads: SetCamera, Init, Start, Stop, Shutdown, Present and PaintTo on the UI thread; the frame
// thread reads the camera and renders under the render lock; the recording library's record
// thread calls IsCameraOpen (the state lock only). The camera belongs to the engine.
//
// A lost camera (a failed read that no Stop asked for) posts WM_WEBCAM_LOST to the window's
// parent. Stop ends the frame thread before the camera is closed; when a read hangs past Stop's
// wait, the thread closes the camera itself as it ends, and no Start runs until it has.
#pragma once

#include <atomic>
#include <vector>

#include "AfxString.h"
#include "CountingSemaphore.h"
#include "QelVideoEngine.h"
#include "afxwin.h"

class CSDLWindowBridge;
struct SDL_Renderer;
struct SDL_Texture;

namespace Capture {

struct WebcamDevice {
  CString name;    // shown in the list
  CString device;  // what opens it
};

class CWebcamView {
 public:
  CWebcamView();
  // Waits for a frame thread that outlived Stop; destroys nothing else (the panel stops the view
  // and shuts it down before it goes).
  ~CWebcamView();
  CWebcamView(const CWebcamView&) = delete;
  CWebcamView& operator=(const CWebcamView&) = delete;

  bool SetCamera(QELVE::QELVECamera* camera);
  // The renderer and the texture over the window (those of an earlier Init go first); the window
  // is hidden until a live view shows it.
  bool Init(HWND window);
  bool EnumDevices(std::vector<WebcamDevice>* devices);
  bool Start(const CString& device, HWND window);
  bool Stop();
  void Shutdown();
  bool IsCameraOpen(CString* name);
  void Present();
  void SetStopped(int stopped);
  // The last picture, for the window's paint; false when there is none to show.
  bool PaintTo(HDC dc);

  QELVE::QELVECamera* GetCamera() const { return m_pCamera; }
  // The texture's pixel as 0xAARRGGBB as last rendered (tests); 0 without one.
  unsigned ReadPixel(int x, int y);
  bool IsThreadRunning();

 private:
  static UINT ThreadProc(LPVOID param);
  UINT Run();
  void DestroySdlObjects();
  void JoinFinishedThread();

  HWND m_hDisplay = nullptr;
  QELVE::QELVECamera* m_pCamera = nullptr;
  CSDLWindowBridge* m_pWindow = nullptr;
  SDL_Renderer* m_pRenderer = nullptr;
  SDL_Texture* m_pTexture = nullptr;
  int m_nTextureWidth = 0, m_nTextureHeight = 0;
  CWinThread* m_pThread = nullptr;  // kept (not auto-deleted) until joined
  CRITICAL_SECTION m_csState;       // guards m_bStopped, m_bThreadRunning, m_bCloseOnExit
  int m_bStopped = 1;
  int m_bThreadRunning = 0;
  int m_bCloseOnExit = 0;
  CRITICAL_SECTION m_csRender;  // the SDL objects and m_bDrawn
  int m_bDrawn = 0;
  CCountingSemaphore m_endSignal;
  HANDLE m_hWake = nullptr;  // set by Stop: the thread's pause between frames ends at once
  int m_bSdlStarted = 0;
};

}  // namespace Capture
