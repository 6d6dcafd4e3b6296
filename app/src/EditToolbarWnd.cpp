// The edit toolbar: its controls, layout, painting, zoom, commands, enabling and tips.
#include "EditToolbarWnd.h"

#include "AppServices.h"
#include "Command.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MontrixMessages.h"
#include "MemDC2.h"
#include "MultiLanguage.h"
#include "OptionAccess.h"
#include "SkinTables.h"
#include "TDocument.h"
#include "Timeline.h"
#include "TipHelpers.h"
#include "UndoManager.h"

namespace {

// The text serves as the window text and as the tip when no language is loaded. The image is a
// function, so the skin is asked when the button is created, not when the table is set up.
struct ToolbarButton {
  const char16_t* text;
  const char16_t* key;
  SKINIMAGE* (*image)();
};

// The order is fixed: entry i belongs to m_buttons[i] and to command IDC_EDIT_ZOOM_OUT + i, and
// LayoutControls places buttons by the same index. Moving a row means changing the command IDs and
// the layout with it.
const ToolbarButton kToolbarButtons[CEditToolbarWnd::ButtonCount] = {
    {u"Zoom out", u"IDS_EDIT_TOOLBAR_ZOOMOUT", GetSkinImageTrackZoomout},
    {u"Zoom in", u"IDS_EDIT_TOOLBAR_ZOOMIN", GetSkinImageTrackZoomin},
    {u"Undo", u"IDS_EDIT_TOOLBAR_UNDO", GetSkinImageTrackUndo},
    {u"Redo", u"IDS_EDIT_TOOLBAR_REDO", GetSkinImageTrackRedo},
    {u"Split", u"IDS_EDIT_TOOLBAR_SPLIT", GetSkinImageTrackSplit},
    {u"Cut", u"IDS_EDIT_TOOLBAR_CUT", GetSkinImageTrackCut},
    {u"Copy", u"IDS_EDIT_TOOLBAR_COPY", GetSkinImageTrackCopy},
    {u"Paste", u"IDS_EDIT_TOOLBAR_PASTE", GetSkinImageTrackPaste},
    {u"Seek to left selection slider", u"IDS_EDIT_TOOLBAR_SELSTARTSLIDER", GetSkinImageTrackSeekLeft},
    {u"Seek to right selection slider", u"IDS_EDIT_TOOLBAR_SELENDSLIDER", GetSkinImageTrackSeekRight},
    {u"Seek to Playhead", u"IDS_EDIT_TOOLBAR_SELPLAYSLIDER", GetSkinImageTrackSeekPlayhead},
};

int StoredZoomLevel() {
  // Remains the result if the options cannot be reached and the lambda does not run.
  DWORD level = 25;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { level = g.GetTimeLineZoomFactor(); });
  return static_cast<int>(level);
}

}  // namespace

IMPLEMENT_DYNAMIC(CEditToolbarWnd, CWnd)

BEGIN_MESSAGE_MAP(CEditToolbarWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_HSCROLL()
ON_COMMAND_RANGE(IDC_EDIT_ZOOM_OUT, IDC_EDIT_SEEK_PLAYHEAD, OnButton)
ON_MESSAGE(WM_MX_SLIDER_CHANGED, OnSliderMoved)
ON_MESSAGE(WM_MX_BUTTON_HOVER, OnButtonHover)
ON_MESSAGE(WM_MX_BUTTON_LEAVE, OnButtonLeave)
END_MESSAGE_MAP()

CEditToolbarWnd::CEditToolbarWnd() = default;

CEditToolbarWnd::~CEditToolbarWnd() {
  // Destroying the window here, while the members still exist, lets the slider and buttons go down
  // with their parent before their own destructors run.
  if (m_hWnd) DestroyWindow();
}

CTDocument* CEditToolbarWnd::Document() const {
  CMontrixApp* app = GetMontrixApp();
  return app ? app->GetDocument() : nullptr;
}

int CEditToolbarWnd::OnCreate(LPCREATESTRUCT cs) {
  // The window handle is already valid during WM_CREATE, so children can be made before the base
  // handler runs.
  CreateControls();
  return CWnd::OnCreate(cs);
}

// Can be called again: a control that already has a window is skipped, so a repeat call creates
// only those that are missing.
void CEditToolbarWnd::CreateControls() {
  if (!m_slider.m_hWnd) {
    SKINIMAGE* left = GetSkinImageTrackSliderChannelLeft();
    SKINIMAGE* right = GetSkinImageTrackSliderChannelRight();
    SKINIMAGE* thumb = GetSkinImageTrackSliderButton();
    // A missing skin image becomes a null bitmap with a zero size, and the slider is still
    // created.
    m_slider.SetSkin(GetSkinColorPanelBk(), left ? left->bitmap : nullptr, right ? right->bitmap : nullptr,
                     thumb ? thumb->bitmap : nullptr, thumb ? thumb->GetSize() : SIZE{0, 0},
                     right ? right->GetSize() : SIZE{0, 0}, TRUE);
    if (m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS,
                        CRect(0, 0, CDpiScale::ScaleXStep(110), CDpiScale::ScaleXStep(24)), this, 2017)) {
      // Zoom levels run from 0 to 49. Zoom and OnSliderMoved read these limits back from the
      // slider, so this is the one place to change them.
      m_slider.SetRange(0, 49, FALSE);
      m_slider.SetPos(StoredZoomLevel());
    }
  }
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  for (int i = 0; i < ButtonCount; ++i) {
    CMXButton& button = m_buttons[i];
    if (button.m_hWnd) continue;
    const ToolbarButton& spec = kToolbarButtons[i];
    // Index 0 gets the zoom-out ID and index 1 the next one, which is how OnButton tells the
    // buttons apart. A button that fails to be created is passed over and keeps a null handle.
    if (!button.Create(spec.text, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_EDIT_ZOOM_OUT + i)) continue;
    const CString tip = language ? language->GetString(u"EditToolbar", spec.key, spec.text) : CString(spec.text);
    SKINIMAGE* image = spec.image();
    button.SetImage(image ? image->bitmap : nullptr, image ? image->GetSize() : SIZE{0, 0}, image ? image->stateCount : 1,
                    image ? image->horizontal : TRUE, GetSkinColorButtonBk(), GetSkinColorButtonHoverBk(),
                    GetSkinColorButtonPressedBk(), GetSkinColorButtonCheckedBk(), GetSkinColorButtonBorder(), tip);
  }
  UpdateButtons();
}

void CEditToolbarWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // Layout comes before the redraw because it computes the separator rectangles that OnPaint
  // draws.
  LayoutControls();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Places the controls from left to right, with x as the running position that both lambdas
// advance. Rows are centred using the first button's height.
void CEditToolbarWnd::LayoutControls() {
  const int height = CDpiScale::ScaleYStep(40), gap = CDpiScale::ScaleXStep(16), small = CDpiScale::ScaleXStep(8);
  int x = gap, y = 0;
  // Buttons are square: the image height plus a margin on both sides. A 20-pixel image with a
  // scaled margin of 6 gives 32, and in a 40-pixel bar y is then (40 - 32) / 2 = 4.
  auto side = [](CMXButton& b) { return b.GetStateImageHeight() + 2 * CDpiScale::ScaleXStep(6); };
  if (m_buttons[0].m_hWnd) y = (height - side(m_buttons[0])) / 2;
  auto place = [&](int index, int advance) {
    CMXButton& b = m_buttons[index];
    // A missing button takes up neither its width nor its gap, so the rest close up. Otherwise a
    // side of 32 with an advance of 8 moves x by 40.
    if (!b.m_hWnd) return;
    const int s = side(b);
    b.SetWindowPos(nullptr, x, y, s, s, SWP_NOZORDER);
    x += s + advance;
  };
  auto separator = [&](int index) {
    // Separators are not windows; only their rectangles are kept, for OnPaint to fill.
    m_rcSeparators[index] = RECT{x, CDpiScale::ScaleXStep(4), x + CDpiScale::ScaleXStep(1), height - CDpiScale::ScaleXStep(4)};
    x += CDpiScale::ScaleXStep(1) + gap;
  };
  place(0, 0);
  if (m_slider.m_hWnd) {
    CRect r;
    // The slider keeps the size it was created with, and the space after it is taken from that
    // width.
    m_slider.GetClientRect(&r);
    m_slider.SetWindowPos(nullptr, x, y, r.Width(), r.Height(), SWP_NOZORDER);
    x += r.Width();
  }
  place(1, gap);
  separator(0);
  place(2, small);
  place(3, gap);
  separator(1);
  place(4, small);
  place(5, small);
  place(6, small);
  place(7, gap);
  separator(2);
  place(8, small);
  place(9, small);
  place(10, 0);
}

// OnPaint fills the whole client area itself, so erasing first would only add flicker.
BOOL CEditToolbarWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CEditToolbarWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  // Leaves only after CPaintDC exists, since it is what validates the update region; otherwise
  // Windows would go on sending WM_PAINT.
  if (client.IsRectEmpty()) return;
  CMemDC2 mem(&paint, &client);  // copied to the window when it goes
  mem.FillSolidRect(&client, GetSkinColorToolbarBk());
  const int line = CDpiScale::ScaleYStep(1);
  mem.FillSolidRect(0, 0, client.Width(), line, GetSkinColorSeparator());
  mem.FillSolidRect(0, client.bottom - line, client.Width(), line, GetSkinColorSeparator());
  for (const RECT& r : m_rcSeparators) mem.FillSolidRect(&r, GetSkinColor49());
}

HWND CEditToolbarWnd::GetZoomSliderWindow() const { return ::IsWindow(m_slider.m_hWnd) ? m_slider.m_hWnd : nullptr; }

// Keeps the slider, the timeline and the stored option at one level. Callers check the range
// first, which matters because the casts would turn a negative level into a huge one.
void CEditToolbarWnd::ApplyZoom(int level) {
  m_slider.SetPos(level);
  CTimeline::GetInstance()->SetZoomLevel(static_cast<uint32_t>(level));
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { g.SetTimeLineZoomFactor(DWORD(level)); });
}

void CEditToolbarWnd::Zoom(int step) {
  if (!m_slider.m_hWnd) return;
  const int level = m_slider.GetPos() + step;
  // Steps past either end are dropped, not clamped: at 49 a step of 1 gives 50, and nothing
  // changes. From 25 it gives 26, which is applied unless it is already the stored level.
  if (level < m_slider.GetRangeMin() || level > m_slider.GetRangeMax() || level == StoredZoomLevel()) return;
  ApplyZoom(level);
}

void CEditToolbarWnd::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  // The edit pane routes Ctrl+wheel here with the slider as the sender: a notch away zooms in.
  if (m_slider.m_hWnd && bar && bar->m_hWnd == m_slider.m_hWnd) {
    if (code == 0) Zoom(1);
    if (code == 1) Zoom(-1);
  }
  CWnd::OnHScroll(code, pos, bar);
}

LRESULT CEditToolbarWnd::OnSliderMoved(WPARAM, LPARAM) {
  const int level = m_slider.GetPos();
  if (level < m_slider.GetRangeMin() || level > m_slider.GetRangeMax()) return 0;
  // The slider has already moved, so its position is compared with the stored level, and a notice
  // without a real change does no work. It still returns 1; 0 means out of range.
  if (level != StoredZoomLevel()) ApplyZoom(level);
  return 1;
}

void CEditToolbarWnd::PostUndoChanged() {
  // Posted rather than sent, so the main window handles it after the current command has returned.
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_MX_UNDO_CHANGED, 0, 0);
}

void CEditToolbarWnd::OnButton(UINT id) {
  CTDocument* doc = Document();
  switch (id) {
    case IDC_EDIT_ZOOM_OUT: Zoom(-1); break;
    case IDC_EDIT_ZOOM_IN: Zoom(1); break;
    case IDC_EDIT_UNDO:
      // Sent, so the parent has finished handling the undo before the change notice is posted.
      // Redo works the same way.
      if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_EDIT_UNDO, 0, 0);
      PostUndoChanged();
      break;
    case IDC_EDIT_REDO:
      if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_EDIT_REDO, 0, 0);
      PostUndoChanged();
      break;
    case IDC_EDIT_SPLIT:
      if (doc) doc->Split();
      break;
    case IDC_EDIT_CUT:
      if (doc) doc->Cut();
      break;
    case IDC_EDIT_COPY:
      if (doc) doc->Copy();
      PostUndoChanged();
      break;
    case IDC_EDIT_PASTE:
      if (doc) doc->Paste(0, nullptr, 0);
      break;
    case IDC_EDIT_SEEK_SELECTION_START:
      if (doc) doc->ScrollToToolItem(1);
      break;
    case IDC_EDIT_SEEK_SELECTION_END:
      if (doc) doc->ScrollToToolItem(2);
      break;
    case IDC_EDIT_SEEK_PLAYHEAD:
      if (doc) doc->ScrollToToolItem(4);
      break;
    default: break;
  }
}

// Reads the states from the document and the undo manager. Without a document, copy, cut, split
// and paste are disabled, while undo and redo depend on the manager alone. Zoom and seek buttons
// are not in the table and keep their state.
void CEditToolbarWnd::UpdateButtons() {
  CTDocument* doc = Document();
  CUndoManager* undo = CUndoManager::GetInstance();
  const struct {
    int id;
    bool enabled;
  } states[] = {
      {IDC_EDIT_COPY, doc && doc->CanCopy()},   {IDC_EDIT_CUT, doc && doc->CanCut()},
      {IDC_EDIT_SPLIT, doc && doc->CanSplit()}, {IDC_EDIT_PASTE, doc && doc->CanPaste()},
      {IDC_EDIT_UNDO, undo->CanUndo()},         {IDC_EDIT_REDO, undo->CanRedo()},
  };
  for (const auto& state : states) {
    CMXButton& button = GetButton(state.id);
    // Touches a button only when its state differs, which avoids needless repaints. The comparison
    // with FALSE turns the BOOL into a bool first.
    if (button.m_hWnd && (button.m_bEnabled != FALSE) != state.enabled) button.EnableButton(state.enabled);
  }
}

LRESULT CEditToolbarWnd::OnButtonHover(WPARAM wParam, LPARAM) {
  // The message carries the button's address in wParam, so the sender must still exist while this
  // runs.
  auto* button = reinterpret_cast<CMXButton*>(wParam);
  auto* frame = dynamic_cast<CMontrixFrame*>(AfxGetMainWnd());
  if (!button || !frame) return 1;
  CRect r;
  button->GetWindowRect(&r);
  // The tip is anchored at the button's lower right corner, in screen coordinates, and shows the
  // text held by the button.
  ShowTipWindow(frame->GetTipWindow(), CPoint(r.right, r.bottom), button->GetText(), CString(), 0, 500, 5000);
  return 1;
}

LRESULT CEditToolbarWnd::OnButtonLeave(WPARAM, LPARAM) {
  // Hides the shared tip whichever button was left. If the main window is not the expected frame,
  // there is nothing to hide.
  if (auto* frame = dynamic_cast<CMontrixFrame*>(AfxGetMainWnd())) HideTipWindow(frame->GetTipWindow());
  return 1;
}
