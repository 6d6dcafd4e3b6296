/*
 * Hosts the preview player in a window and lets window messages drive it. OnCreate makes the
 * player, so the window must exist before Start, which hands the player its handle and opens the
 * path; until then Start and Play do nothing. Render messages draw a frame, audio positions are
 * passed on to the parent, and the end messages stop the player and keep the at-end flag.
 */
#include "PreviewPlayerWnd.h"

#include "MemDC2.h"
#include "skin/SkinTables.h"

namespace {
// Shared by every player window and read in Start, so a change affects the next Start. Null
// selects the Editor engine.
QELVE::IQELVideoEngine* g_playerEngine = nullptr;
}

IMPLEMENT_DYNAMIC(CPreviewPlayerWnd, CWnd)

BEGIN_MESSAGE_MAP(CPreviewPlayerWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_MESSAGE(WM_MX_PREVIEW_RENDER, OnPreviewRender)
ON_MESSAGE(WM_MX_PREVIEW_AUDIO_POSITION, OnPreviewAudioPosition)
ON_MESSAGE(WM_MX_PREVIEW_END, OnPreviewEnd)
ON_MESSAGE(WM_MX_PREVIEW_END_CLEARED, OnPreviewEndCleared)
END_MESSAGE_MAP()

CPreviewPlayerWnd::CPreviewPlayerWnd(const CString& path) : m_strPath(path) {}

CPreviewPlayerWnd::~CPreviewPlayerWnd() {
  // The player shuts down before the window whose handle it was given is destroyed here.
  if (m_pPlayer) m_pPlayer->Shutdown();
  delete m_pPlayer;
  m_pPlayer = nullptr;
  if (m_hWnd) DestroyWindow();
}

void CPreviewPlayerWnd::SetVideoEngine(QELVE::IQELVideoEngine* engine) { g_playerEngine = engine; }

BOOL CPreviewPlayerWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, nullptr, style, rect, parent, id);
}

void CPreviewPlayerWnd::Start(int startVideoReader, int rotation) {
  if (!m_pPlayer) return;
  QELVE::IQELVideoEngine* engine =
      g_playerEngine ? g_playerEngine : QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  m_pPlayer->Init(m_hWnd, engine, startVideoReader, rotation);
  m_pPlayer->Open(m_strPath.GetString());
}

void CPreviewPlayerWnd::Play() {
  if (m_pPlayer) m_pPlayer->Play();
}

int CPreviewPlayerWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!m_pPlayer) m_pPlayer = new CSDLPreviewPlayer();
  return 0;
}

// The window system reports a resize here (no SDL window event comes).
void CPreviewPlayerWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (m_pPlayer) m_pPlayer->OnWindowChanged();
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CPreviewPlayerWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewPlayerWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  {
    // The inner block ends the memory DC's life before PaintTo draws straight to the paint DC; the
    // background must be finished first or it would cover the picture.
    CMemDC2 mem(&paint, &client);
    mem.FillSolidRect(&client, GetSkinColorPanelBk());
  }
  // The last picture again: an exposed window shows it at once.
  if (m_pPlayer) m_pPlayer->PaintTo(paint.GetSafeHdc());
}

LRESULT CPreviewPlayerWnd::OnPreviewRender(WPARAM, LPARAM) {
  if (m_pPlayer) m_pPlayer->RenderFrame();
  return 1;
}

LRESULT CPreviewPlayerWnd::OnPreviewAudioPosition(WPARAM wParam, LPARAM lParam) {
  // SendMessage returns only after the parent has handled the position.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_PLAYER_TIME, wParam, lParam);
  return 1;
}

LRESULT CPreviewPlayerWnd::OnPreviewEnd(WPARAM, LPARAM) {
  if (m_pPlayer) m_pPlayer->Stop();
  m_bAtEnd = 1;
  return 1;
}

LRESULT CPreviewPlayerWnd::OnPreviewEndCleared(WPARAM, LPARAM) {
  m_bAtEnd = 0;
  return 1;
}
