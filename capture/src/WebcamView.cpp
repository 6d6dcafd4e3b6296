/*
 * Shows camera pictures in a window through SDL, with a worker thread that reads frames. Init
 * builds the window bridge, renderer and texture; Start opens the camera and launches Run, which
 * copies each frame into the texture, renders it and invalidates the window, whose painting then
 * goes through Present or PaintTo. m_csState guards the run flags and m_csRender the SDL objects,
 * and neither is taken while the other is held. Stop ends the thread and closes the camera, and is
 * also needed after a lost camera before Start works again.
 */
#include "capture/WebcamView.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "SDLWindowBridge.h"
#include "capture/Resource.h"

namespace Capture {

namespace {

// The pause between two pictures of the live view.
constexpr DWORD kFramePauseMs = 20;
// How long Stop waits for the frame thread before leaving the camera to it.
constexpr DWORD kStopWaitMs = 1000;

// Copies a top-down 32-bit picture row by row between two pitches.
void CopyRows(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int rowBytes, int rows) {
  // The two pitches may differ through row padding, so one copy of the whole block could skew the
  // picture.
  for (int y = 0; y < rows; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * dstPitch, src + static_cast<size_t>(y) * srcPitch, rowBytes);
}

}  // namespace

CWebcamView::CWebcamView() {
  InitializeCriticalSection(&m_csState);
  InitializeCriticalSection(&m_csRender);
  // Manual reset: once set it stays set, so a stop request is not missed if the thread is not
  // waiting yet. Start resets it.
  m_hWake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CWebcamView::~CWebcamView() {
  // A thread that outlived Stop still uses the view: it ends after its read.
  SetStopped(1);
  if (m_hWake) SetEvent(m_hWake);
  // Must come before the critical sections are deleted, since Run enters both until it ends.
  JoinFinishedThread();
  DeleteCriticalSection(&m_csState);
  DeleteCriticalSection(&m_csRender);
  m_endSignal.Close();
  if (m_hWake) CloseHandle(m_hWake);
}

bool CWebcamView::SetCamera(QELVE::QELVECamera* camera) {
  m_pCamera = camera;
  return camera != nullptr;
}

void CWebcamView::SetStopped(int stopped) {
  EnterCriticalSection(&m_csState);
  m_bStopped = stopped;
  LeaveCriticalSection(&m_csState);
}

bool CWebcamView::IsThreadRunning() {
  EnterCriticalSection(&m_csState);
  const bool running = m_bThreadRunning != 0;
  LeaveCriticalSection(&m_csState);
  return running;
}

// Holding the render lock throughout keeps Run and the paint methods from using a half-destroyed
// set. The texture goes first because it belongs to the renderer, which dies with the window.
void CWebcamView::DestroySdlObjects() {
  EnterCriticalSection(&m_csRender);
  if (m_pTexture) SDL_DestroyTexture(m_pTexture);
  m_pTexture = nullptr;
  m_pRenderer = nullptr;
  delete m_pWindow;  // its renderer goes with it
  m_pWindow = nullptr;
  m_bDrawn = 0;
  m_nTextureWidth = m_nTextureHeight = 0;
  LeaveCriticalSection(&m_csRender);
}

bool CWebcamView::Init(HWND window) {
  // A second Init (start-up, then the switch) replaces what the first one made.
  DestroySdlObjects();
  // SDL counts subsystem starts, so repeated Inits start it once, to match the single quit in
  // Shutdown.
  if (!m_bSdlStarted) {
    if (SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) return false;
    m_bSdlStarted = 1;
  }
  CSDLWindowBridge* bridge = CSDLWindowBridge::CreateFrom(window);
  if (!bridge) return false;
  CRect rc;
  ::GetWindowRect(window, &rc);
  // SDL refuses a texture with a zero side, which an empty window would ask for.
  const int w = std::max(1, (int)rc.Width()), h = std::max(1, (int)rc.Height());
  EnterCriticalSection(&m_csRender);
  m_pWindow = bridge;
  m_pRenderer = bridge->CreateRenderer();
  if (m_pRenderer) m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (m_pTexture) {
    // Frames are copied opaquely, whatever their fourth byte holds.
    SDL_SetTextureBlendMode(m_pTexture, SDL_BLENDMODE_NONE);
    m_nTextureWidth = w;
    m_nTextureHeight = h;
  }
  const bool ok = m_pTexture != nullptr;
  LeaveCriticalSection(&m_csRender);
  if (!ok) {
    DestroySdlObjects();
    return false;
  }
  ::ShowWindow(window, SW_HIDE);
  return true;
}

// Appends to the caller's list without clearing it, and returns false when there are no devices.
bool CWebcamView::EnumDevices(std::vector<WebcamDevice>* devices) {
  if (!devices || !m_pCamera) return false;
  std::vector<QELVE::QELVECameraDevice> list;
  if (!m_pCamera->EnumDevices(&list) || list.empty()) return false;
  for (const QELVE::QELVECameraDevice& d : list) {
    // The records are fixed arrays: a text without its end is cut at the array's end.
    const size_t n = std::find(std::begin(d.name), std::end(d.name), u'\0') - std::begin(d.name);
    const size_t k = std::find(std::begin(d.device), std::end(d.device), u'\0') - std::begin(d.device);
    devices->push_back({CString(d.name, (int)n), CString(d.device, (int)k)});
  }
  return true;
}

void CWebcamView::JoinFinishedThread() {
  if (!m_pThread) return;
  // The handle is still valid after the thread ends because Start turned off MFC's automatic
  // deletion.
  WaitForSingleObject(m_pThread->m_hThread, INFINITE);
  delete m_pThread;
  m_pThread = nullptr;
}

bool CWebcamView::Start(const CString& device, HWND window) {
  EnterCriticalSection(&m_csState);
  // A thread that outlived Stop still counts as busy, since it may be inside a read on the same
  // camera.
  const bool busy = !m_bStopped || m_bThreadRunning;
  LeaveCriticalSection(&m_csState);
  if (busy || device.IsEmpty()) return false;
  // Also waits out a late thread that is still closing the camera, so that its Close cannot hit
  // the one opened below.
  JoinFinishedThread();  // one that has ended already
  m_hDisplay = window;
  if (!m_pCamera || !m_pCamera->Open(device)) return false;
  ResetEvent(m_hWake);
  // Uses up end signals that no Stop collected; a leftover one would make the next Stop believe
  // its thread had ended.
  while (m_endSignal.Wait(0)) {
  }
  // Set before the thread runs, or Run would see the old stop flag and leave at once.
  EnterCriticalSection(&m_csState);
  m_bStopped = 0;
  m_bThreadRunning = 1;
  m_bCloseOnExit = 0;
  LeaveCriticalSection(&m_csState);
  if (m_hDisplay) ::ShowWindow(m_hDisplay, SW_SHOW);
  // Suspended so that m_bAutoDelete is off before the thread can finish; otherwise MFC could
  // delete the object while m_pThread still points to it.
  m_pThread = AfxBeginThread(&CWebcamView::ThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!m_pThread) {
    EnterCriticalSection(&m_csState);
    m_bStopped = 1;
    m_bThreadRunning = 0;
    LeaveCriticalSection(&m_csState);
    m_pCamera->Close();
    return false;
  }
  m_pThread->m_bAutoDelete = FALSE;
  m_pThread->ResumeThread();
  return true;
}

UINT CWebcamView::ThreadProc(LPVOID param) { return static_cast<CWebcamView*>(param)->Run(); }

UINT CWebcamView::Run() {
  int w = 0, h = 0;
  EnterCriticalSection(&m_csRender);
  if (m_pWindow) m_pWindow->GetWindowSize(&w, &h);
  LeaveCriticalSection(&m_csRender);
  if (w <= 0 || h <= 0) {
    CRect rc;
    if (m_hDisplay && ::GetClientRect(m_hDisplay, &rc)) {
      w = rc.Width();
      h = rc.Height();
    }
  }
  QELVE::QELVEMediaSample* sample = QELVE::CreateVideoSample(std::max(1, w), std::max(1, h), 32, 1);
  for (;;) {
    EnterCriticalSection(&m_csState);
    const int stopped = m_bStopped;
    LeaveCriticalSection(&m_csState);
    if (stopped || !sample) break;
    // Read outside both locks, so a slow camera blocks neither Stop nor painting.
    if (!m_pCamera->ReadFrame(sample)) {
      // Gone, unless Stop is what ended the read.
      EnterCriticalSection(&m_csState);
      const int asked = m_bStopped;
      LeaveCriticalSection(&m_csState);
      HWND parent = m_hDisplay ? ::GetParent(m_hDisplay) : nullptr;
      // Posted, not sent: a send would wait for the window's thread, which may itself be waiting
      // in Stop.
      if (!asked && m_hDisplay && ::IsWindow(m_hDisplay) && parent) ::PostMessageW(parent, WM_WEBCAM_LOST, 0, 0);
      break;
    }
    EnterCriticalSection(&m_csRender);
    if (m_pTexture) {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(m_pTexture, nullptr, &pixels, &pitch) == 0) {
        const int rows = std::min(m_nTextureHeight, sample->GetHeight());
        // Four bytes a pixel, limited to the smaller picture: a 640-wide texture and a 320-wide
        // sample copy 1280 bytes a row.
        const int rowBytes = std::min(m_nTextureWidth, sample->GetWidth()) * 4;
        CopyRows(static_cast<uint8_t*>(pixels), pitch, sample->GetBuffer() + sample->GetDataOffset(), sample->GetStride(),
                 rowBytes, rows);
        SDL_UnlockTexture(m_pTexture);
      }
      SDL_Rect dest{0, 0, w, h};
      SDL_RenderCopyEx(m_pRenderer, m_pTexture, nullptr, &dest, 0, nullptr, SDL_FLIP_NONE);
      SDL_RenderPresent(m_pRenderer);
      m_bDrawn = 1;
    }
    LeaveCriticalSection(&m_csRender);
    // The window shows it from its own thread (its paint draws the renderer's pixels).
    if (m_hDisplay) ::InvalidateRect(m_hDisplay, nullptr, FALSE);
    // Ends early when Stop sets the event.
    WaitForSingleObject(m_hWake, kFramePauseMs);
  }
  if (sample) sample->Release();
  // Both flags change under one lock, so either Stop finds the thread finished and closes the
  // camera, or the thread finds m_bCloseOnExit set and closes it; never both.
  EnterCriticalSection(&m_csState);
  const int closeCamera = m_bCloseOnExit;
  m_bCloseOnExit = 0;
  m_bThreadRunning = 0;
  LeaveCriticalSection(&m_csState);
  // Stop gave up waiting for this read: the camera is closed here, after it.
  if (closeCamera && m_pCamera) m_pCamera->Close();
  m_endSignal.Release();
  return 0;
}

bool CWebcamView::Stop() {
  EnterCriticalSection(&m_csState);
  const int stopped = m_bStopped;
  m_bStopped = 1;
  LeaveCriticalSection(&m_csState);
  if (stopped) return false;
  SetEvent(m_hWake);
  bool ended = m_endSignal.Wait(kStopWaitMs) != FALSE;
  if (!ended) {
    // The thread may have ended just after the wait ran out, so the flag is checked again before
    // the camera is left to it.
    EnterCriticalSection(&m_csState);
    ended = m_bThreadRunning == 0;
    if (!ended) m_bCloseOnExit = 1;
    LeaveCriticalSection(&m_csState);
  }
  if (ended) {
    // Joined before closing, so no read is still using the camera.
    JoinFinishedThread();
    if (m_pCamera) m_pCamera->Close();
  }
  EnterCriticalSection(&m_csRender);
  // Keeps the last picture from being painted again until a new frame is drawn.
  m_bDrawn = 0;
  LeaveCriticalSection(&m_csRender);
  if (m_hDisplay && ::IsWindow(m_hDisplay)) ::ShowWindow(m_hDisplay, SW_HIDE);
  return true;
}

void CWebcamView::Shutdown() {
  DestroySdlObjects();
  if (m_bSdlStarted) SDL_QuitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS);
  m_bSdlStarted = 0;
}

bool CWebcamView::IsCameraOpen(CString* name) {
  EnterCriticalSection(&m_csState);
  const int stopped = m_bStopped;
  LeaveCriticalSection(&m_csState);
  if (stopped || !m_pCamera) return false;
  const char16_t* device = m_pCamera->GetOpenDevice();
  if (!device) return false;
  if (name) *name = device;
  return true;
}

void CWebcamView::Present() {
  EnterCriticalSection(&m_csRender);
  if (m_pWindow && m_pRenderer && m_bDrawn) m_pWindow->Present();
  LeaveCriticalSection(&m_csRender);
}

// Returns false until the first frame after a start or a new Init, leaving dc untouched.
bool CWebcamView::PaintTo(HDC dc) {
  EnterCriticalSection(&m_csRender);
  const bool drawn = m_pWindow && m_bDrawn;
  if (drawn) m_pWindow->PaintTo(dc);
  LeaveCriticalSection(&m_csRender);
  return drawn;
}

unsigned CWebcamView::ReadPixel(int x, int y) {
  EnterCriticalSection(&m_csRender);
  const unsigned v = m_pWindow && m_bDrawn ? m_pWindow->ReadPixel(x, y) : 0;
  LeaveCriticalSection(&m_csRender);
  return v;
}

}  // namespace Capture
