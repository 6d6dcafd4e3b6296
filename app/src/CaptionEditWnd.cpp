/*
 * Lets the user type, select, style and paste caption text in a child window that edits the
 * caption's own text object directly. Handlers reach that object through Text(), which drops a
 * caption the open document no longer holds. A typical edit copies the text to m_before, changes
 * it, runs LayoutText for new line and caret positions, settles the scroll offset, moves the
 * system caret and hands both states to the document through Record. Layout and painting take the
 * canvas size and style from shared services, so those must be up to date before a style change
 * reaches this window.
 */
#include "CaptionEditWnd.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AfxGdi.h"
#include "AppNames.h"
#include "CaptionMessages.h"
#include "CaptionServices.h"
#include "CharacterInfo.h"
#include "CommandSteps.h"
#include "DpiScale.h"
#include "MemDC2.h"
#include "MontrixApp.h"
#include "TCaption.h"
#include "TDocument.h"
#include "UpdateNotificationData.h"
#include "WinEdit.h"

using namespace Gdiplus;

namespace {

int EditSx(int v) { return CDpiScale::ScaleXStep(v); }

// A zero or negative size measures with the built-in size.
int CaptionFontSizeOrDefault(int size) { return size > 0 ? size : CCaptionStyleValues().fontSize; }

// Opacity percent to alpha, clamped so that no alpha lies past 255.
BYTE OpacityAlpha(int percent) { return (BYTE)(std::clamp(percent, 0, 100) * 255 / 100); }

// The high bit, which makes the SHORT negative, tells that the key is down at this moment, not
// when the message was queued.
bool ControlDown() { return ::GetAsyncKeyState(VK_CONTROL) < 0; }

}  // namespace

IMPLEMENT_DYNAMIC(CCaptionEditWnd, CWnd)

BEGIN_MESSAGE_MAP(CCaptionEditWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEWHEEL()
ON_WM_VSCROLL()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CCaptionEditWnd::CCaptionEditWnd()
    : m_ptCaret(0, 0),
      m_bTrackingMouse(FALSE),
      m_bSelecting(FALSE),
      m_bCaretShown(FALSE),
      m_nScrollOffset(0),
      m_dScale(1.0) {}

CCaptionEditWnd::~CCaptionEditWnd() = default;

BOOL CCaptionEditWnd::CreateEditor(CWnd* parent, const RECT& rect, UINT id) {
  // The two redraw styles repaint the whole client area on a resize. The brush never shows,
  // because OnEraseBkgnd reports the erasing as done.
  LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_IBEAM),
                                    (HBRUSH)(COLOR_WINDOW + 1));
  return CWnd::Create(cls, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

// ---------------------------------------------------------------------------------------------
// The attached caption

CTDocument* CCaptionEditWnd::OpenDocument() const { return CommandSteps::GetOpenDocument(); }

// Returns the text to edit, or null when nothing is attached. A call can detach the caption or
// swap m_pText, so code that uses m_pText directly calls this first in the same step.
CCaptionInfo* CCaptionEditWnd::Text() {
  if (!m_caption) return nullptr;
  // The caption may have been deleted, undone or left behind with its project: let it go.
  CTDocument* document = OpenDocument();
  auto* caption = static_cast<CTCaption*>(m_caption.Get());
  // Finding the id is not enough: the element must be the very same object, since another one
  // could carry the id.
  if (!document || document->FindElementById(caption->GetId()).Get() != caption) {
    DetachCaption();
    return nullptr;
  }
  // A text read from a project file replaces the caption's text object.
  if (caption->GetSharedCaptionInfo() != m_pText) m_pText = caption->GetSharedCaptionInfo();
  return m_pText.get();
}

// Going through Text() first means that a caption the document has dropped comes back as null.
CTCaption* CCaptionEditWnd::GetCaption() { return Text() ? static_cast<CTCaption*>(m_caption.Get()) : nullptr; }
CCaptionInfo* CCaptionEditWnd::GetCaptionInfo() { return Text(); }

// The undo snapshots are emptied along with the caption they were taken from. The scroll offset
// and caret point stay as they are until the next layout.
void CCaptionEditWnd::DetachCaption() {
  m_caption = CTElementHandle();
  m_pText.reset();
  m_before = CCaptionInfo();
  m_after = CCaptionInfo();
}

// Accepts null, which detaches. It also works before the window exists: the caption is then stored
// and the visual part is skipped. A nonzero keepFocus moves the keyboard focus here.
void CCaptionEditWnd::AttachCaption(CTCaption* caption, int keepFocus) {
  CTDocument* document = OpenDocument();
  CTElementHandle handle = caption && document ? document->FindElementById(caption->GetId()) : CTElementHandle();
  // A caption that the open document does not return under its own id is treated like null, so
  // Text() would not have to throw it out again at once.
  if (handle.Get() != caption) handle = CTElementHandle();
  if (!handle) {
    DetachCaption();
  } else {
    m_caption = handle;
    m_pText = caption->GetSharedCaptionInfo();
    // New typing continues after the existing text.
    if (m_pText) m_pText->CaretToEnd();
  }
  if (!m_hWnd) return;
  if (Text()) {
    if (keepFocus)
      FocusWithCaret();
    else
      LayoutText();
    ScrollCaretIntoView();
  }
  Repaint();
}

// Lays the text out again without an edit, for instance after the window's width has changed,
// since OnSize does not do so itself.
void CCaptionEditWnd::RefreshLayout() {
  if (!m_hWnd) return;
  if (Text()) {
    RelayoutCaret(true);
    // RelayoutCaret(true) builds a caret only while this window has the focus, so the flag is set
    // under the same test.
    if (::GetFocus() == m_hWnd) m_bCaretShown = TRUE;
  }
  Repaint();
}

BOOL CCaptionEditWnd::HasSelection() {
  CCaptionInfo* text = Text();
  return text && text->GetParagraphCount() > 0 && text->HasSelection();
}
// In this and the next queries the call of Text() on the left of && also refreshes m_pText, which
// the right side then reads. The order must stay.
BOOL CCaptionEditWnd::IsSelectionBold() { return Text() && m_pText->IsSelectionAllBold(); }
BOOL CCaptionEditWnd::IsSelectionItalic() { return Text() && m_pText->IsSelectionAllItalic(); }
BOOL CCaptionEditWnd::IsSelectionUnderline() { return Text() && m_pText->IsSelectionAllUnderline(); }
// A text without paragraphs has no place for the caret to read a style from, so the answer is 0.
int CCaptionEditWnd::IsBoldAtCaret() { return Text() && m_pText->GetParagraphCount() ? m_pText->IsBoldAtCaret() : 0; }
int CCaptionEditWnd::IsItalicAtCaret() {
  return Text() && m_pText->GetParagraphCount() ? m_pText->IsItalicAtCaret() : 0;
}
int CCaptionEditWnd::IsUnderlineAtCaret() {
  return Text() && m_pText->GetParagraphCount() ? m_pText->IsUnderlineAtCaret() : 0;
}

// ---------------------------------------------------------------------------------------------
// Layout, caret and scrolling

CRect CCaptionEditWnd::GetTextArea() const {
  CRect r(0, 0, 0, 0);
  if (m_hWnd) ::GetClientRect(m_hWnd, &r);
  // The strip on the right is as wide as the scroll bar that OnSize places there. It stays
  // reserved while the bar is hidden, so lines do not wrap differently when the bar appears.
  // Without a window the width turns negative, which callers test for.
  r.right -= EditSx(17);
  return r;
}

int CCaptionEditWnd::ClientHeight() const {
  CRect r(0, 0, 0, 0);
  if (m_hWnd) ::GetClientRect(m_hWnd, &r);
  return r.Height();
}

// The client area starts at 0, so the bottom of the text is also its height. It is measured in
// editor pixels, without the scroll offset.
int CCaptionEditWnd::TextHeight() {
  CCaptionInfo* text = Text();
  return text && text->GetParagraphCount() ? text->GetTextBottom() : 0;
}

// Breaks the text into lines at the editor's width, aligns them, stores the caret point in
// m_ptCaret and tells the parent whether the text is too tall. Callers run it after a change and
// before they scroll or show the caret, because both use its results.
void CCaptionEditWnd::LayoutText() {
  CCaptionInfo* text = Text();
  if (!text || !m_hWnd) return;
  CRect area = GetTextArea();
  // A window not sized yet has no text width to stand for the canvas.
  if (area.Width() <= 0) return;
  int W = 0, H = 0;
  GetCaptionCanvasSize(W, H);
  // Canvas pixels per editor pixel: a canvas of 1920 by 1080 over a text area 480 wide gives 4.
  // The caption box is then 1080 / 4 * 0.25 = 67 editor pixels high.
  m_dScale = (double)W / area.Width();
  CClientDC dc(this);
  text->SetScale(m_dScale);
  // The caption box's height is in canvas pixels: divided by the scale like every other size.
  int boxBottom = area.top + (int)(H / m_dScale * 0.25);
  RECT layoutArea{area.left, area.top, area.right, boxBottom};
  // Alignment and the caret point build on the lines made here, so this call comes first.
  text->Layout(dc.GetSafeHdc(), layoutArea);
  POINT caret{0, 0};
  // The left-aligned point stands for alignments without a case below; the other cases overwrite
  // it.
  text->GetCaretPointLeft(caret);
  // The aligned cases use a box of 80 percent of the width. For 480 that is 384: cases 0 and 2
  // place it from 48 to 432, case 3 from 96 to 480.
  int width = area.Width(), narrow = (int)(0.8 * width);
  RECT box{area.left, area.top, area.right, boxBottom};
  switch (GetCaptionStyleValues().alignment) {
    case 0:
    case 2:
      box.left = area.left + (width - narrow) / 2;
      box.right = box.left + narrow;
      if (GetCaptionStyleValues().alignment == 2) {
        text->AlignCentre(box);
        text->GetCaretPointCentre(caret, box);
      } else {
        text->AlignNormal(box);
        text->GetCaretPointNormal(caret, box);
      }
      break;
    case 3:
      box.left = area.right - narrow;
      text->AlignRight(box);
      text->GetCaretPointRight(caret, box);
      break;
    default: break;
  }
  m_ptCaret = caret;
  // The limit is a quarter of the canvas height less 40 canvas pixels, brought to editor pixels.
  // With the numbers above, (270 - 40) / 4 gives 57, so a text ending at 60 reports 1.
  int usable = (int)((H * 0.25 - 40) / m_dScale);
  // SendMessage returns after the parent has handled it, so a changed warning is already repainted
  // when the layout ends.
  GetParent()->SendMessage(WM_MX_CAPTION_OVERHEIGHT, usable < text->GetTextBottom() ? 1 : 0, 0);
}

// The height of one line in canvas pixels, because the font size is used unscaled. CaretHeight
// converts it to editor pixels.
double CCaptionEditWnd::MeasureLetterHeight() {
  CClientDC dc(this);
  Graphics graphics(dc.GetSafeHdc());
  CCaptionStyleValues style = GetCaptionStyleValues();
  FontFamily family(style.fontName);
  Font font(&family, (REAL)CaptionFontSizeOrDefault(style.fontSize), FontStyleRegular, UnitPixel);
  RectF bounds;
  // The empty layout rectangle sets no limit on the measuring, and the typographic format leaves
  // out the padding GDI+ would otherwise add.
  graphics.MeasureString(u"A", 1, &font, RectF(0, 0, 0, 0), StringFormat::GenericTypographic(), &bounds);
  return bounds.Height;
}

// Works out the scale itself rather than reading m_dScale, since FocusWithCaret creates the caret
// before LayoutText has set that field. A letter height of 72 at scale 4 gives 72.5 / 4, cut to
// 18.
int CCaptionEditWnd::CaretHeight() {
  int W = 0, H = 0;
  GetCaptionCanvasSize(W, H);
  int width = GetTextArea().Width();
  double scale = width > 0 ? (double)W / width : 1.0;
  return (int)((MeasureLetterHeight() + 0.5) / scale);
}

// A null bitmap with width 0 makes a solid bar of the system's border width. The new caret stays
// hidden until it is shown.
void CCaptionEditWnd::CreateCaret() { ::CreateCaret(m_hWnd, nullptr, 0, CaretHeight()); }

// m_ptCaret counts from the top of the text, so the scroll offset is taken off to get a client
// position. Windows counts hides, so each HideCaret needs a ShowCaret to undo it.
void CCaptionEditWnd::ShowCaretAt() {
  ::SetCaretPos(m_ptCaret.x, m_ptCaret.y - m_nScrollOffset);
  ::ShowCaret(m_hWnd);
}

// The focus comes first, because a thread has a single caret and the window losing the focus may
// destroy its own on the way out. Layout then gives the caret point and scrolling the offset, and
// ShowCaretAt needs both.
void CCaptionEditWnd::FocusWithCaret() {
  SetFocus();
  ::DestroyCaret();
  CreateCaret();
  LayoutText();
  ScrollCaretIntoView();
  ShowCaretAt();
}

// Pass true when the font size may have changed: a caret's height is fixed when it is created, so
// it has to be built again. Without the focus no caret is built.
void CCaptionEditWnd::RelayoutCaret(bool newCaret) {
  LayoutText();
  ScrollCaretIntoView();
  if (!newCaret) {
    ShowCaretAt();
  } else if (::GetFocus() == m_hWnd) {
    ::DestroyCaret();
    CreateCaret();
    ShowCaretAt();
  }
}

// Moves the view just far enough to show the caret's line. With a client height of 100 and offset
// 0, a caret bottom of 130 gives offset 30. A caret already in view leaves only the bar to be
// updated, or the offset reset to 0 when the text fits.
void CCaptionEditWnd::ScrollCaretIntoView() {
  CCaptionInfo* text = Text();
  if (!text) return;
  int clientH = ClientHeight(), textH = TextHeight();
  int top = text->GetParagraphCount() ? text->GetCaretTop() : 0;
  if (top < m_nScrollOffset) {
    SetScrollOffset(top);
    return;
  }
  int bottom = text->GetParagraphCount() ? text->GetCaretBottom() : 0;
  if (bottom > m_nScrollOffset + clientH)
    SetScrollOffset(bottom - clientH);
  else if (clientH < textH)
    UpdateScrollRange();
  else
    SetScrollOffset(0);
}

// Keeps the last page from running past the end of the text: for a text of 300 in a window of 100,
// a request for 250 becomes 200. The bar and m_nScrollOffset are set together so that they agree.
void CCaptionEditWnd::SetScrollOffset(int v) {
  int clientH = ClientHeight(), textH = TextHeight();
  if (clientH < textH && textH < v + clientH) v = textH - clientH;
  if (v < 0) v = 0;
  if (m_scrollBar.m_hWnd) {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    m_scrollBar.GetScrollInfo(&info, SIF_ALL);
    // The bar is written only when one of its values differs, which saves a redraw on calls that
    // change nothing.
    if (info.nMin != 0 || info.nMax != textH || (int)info.nPage != clientH || info.nPos != v) {
      SCROLLINFO next{sizeof next, SIF_RANGE | SIF_PAGE | SIF_POS, 0, textH, (UINT)clientH, v, 0};
      m_scrollBar.SetScrollInfo(&next, TRUE);
    }
    m_scrollBar.ShowWindow(clientH < textH ? SW_SHOW : SW_HIDE);
    m_scrollBar.EnableWindow(clientH < textH);
  }
  m_nScrollOffset = v;
}

// Brings the bar up to date after the text's height has changed. Taller text shows the bar;
// shorter text hides it and returns to the top.
void CCaptionEditWnd::UpdateScrollRange() {
  int clientH = ClientHeight(), textH = TextHeight();
  if (textH < clientH) {
    if (m_scrollBar.m_hWnd) m_scrollBar.ShowWindow(SW_HIDE);
    m_nScrollOffset = 0;
    return;
  }
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  if (m_scrollBar.m_hWnd) m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  // The bar's old maximum is the former text height, so the position shifts by the growth: at 150
  // of 300, a text grown to 320 gives 170 and one shrunk to 280 gives 130.
  int position = std::max(0, info.nPos + textH - info.nMax);
  SCROLLINFO next{sizeof next, SIF_RANGE | SIF_PAGE | SIF_POS, 0, textH, (UINT)clientH, position, 0};
  if (m_scrollBar.m_hWnd) {
    m_scrollBar.SetScrollInfo(&next, TRUE);
    m_scrollBar.ShowWindow(SW_SHOW);
    m_scrollBar.EnableWindow(TRUE);
  }
  m_nScrollOffset = position;
}

// Use this instead of ScrollCaretIntoView after text is taken out, so that earlier lines move down
// into the freed space.
void CCaptionEditWnd::ScrollAfterRemoval() {
  LayoutText();
  CCaptionInfo* text = Text();
  if (!text) return;
  int clientH = ClientHeight(), textH = TextHeight();
  int caretBottom = text->GetParagraphCount() ? text->GetCaretBottom() : 0;
  if (clientH < textH) {
    // The caret's line becomes the last visible one. With a client height of 100, offset 150 and
    // caret bottom 210, the offset falls to 110. SetScrollOffset turns a negative result into 0.
    if (caretBottom < m_nScrollOffset + clientH) SetScrollOffset(caretBottom - clientH);
  } else {
    SetScrollOffset(0);
  }
}

RECT CCaptionEditWnd::FirstLineRect(double letterHeight, bool textAreaOnly) {
  CRect client;
  GetClientRect(&client);
  CRect area = textAreaOnly ? GetTextArea() : client;
  return RECT{area.left, client.top, area.right, client.top + (int)std::ceil(letterHeight)};
}

// ---------------------------------------------------------------------------------------------
// Undo steps and notifications

void CCaptionEditWnd::Record(int kind) {
  // The caller must have filled m_before ahead of its change; only the state after the change is
  // taken here.
  CTDocument* document = OpenDocument();
  CTCaption* caption = GetCaption();
  if (!document || !caption) return;
  // GetCaption has just run Text(), so m_pText is the attached caption's current text.
  m_pText->CopyTo(m_after);
  document->EditCaptionInfo(caption, m_before, m_after, kind);
}

// Tells the document's listeners that the text has changed. The data lives on the stack, so a
// receiver must not keep its address after Notify returns.
void CCaptionEditWnd::NotifyCaption() {
  CTDocument* document = OpenDocument();
  CTCaption* caption = GetCaption();
  if (!document || !caption) return;
  CUpdateNotificationData data(CUpdateNotificationData::CaptionTextChanged);
  data.m_pSubject = caption;
  data.m_rcArea = caption->GetScrolledRect();
  document->Notify(&data);
}

// ---------------------------------------------------------------------------------------------
// Painting

void CCaptionEditWnd::Repaint() {
  if (!m_hWnd) return;
  // Painting at once, not when the queue is empty, lets the picture keep up with a drag or fast
  // typing.
  Invalidate(FALSE);
  UpdateWindow();
}

// OnPaint fills the whole area from a memory bitmap, so erasing first would only add flicker.
BOOL CCaptionEditWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CCaptionEditWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemDC2 memory(&paint, &client);
  {
    // The inner block ends the Graphics object, and with it any drawing still held back, before
    // the text is drawn on the same device context.
    CCaptionStyleValues style = GetCaptionStyleValues();
    Graphics graphics(memory.GetSafeHdc());
    COLORREF c = style.backgroundColour;
    SolidBrush brush(Color(OpacityAlpha(style.opacity), GetRValue(c), GetGValue(c), GetBValue(c)));
    graphics.FillRectangle(&brush, 0, 0, client.Width(), client.Height());
  }
  DrawContent(&memory);
}

void CCaptionEditWnd::DrawContent(CDC* dc) {
  CCaptionInfo* text = Text();
  if (!text) return;
  // The prompt shows only while the window lacks the focus. Code that gains or loses the focus
  // therefore repaints, or the prompt would linger or stay away.
  if (text->GetText(0).IsEmpty() && ::GetFocus() != m_hWnd) {
    DrawPlaceholder(dc);
    return;
  }
  text->DrawStyled(dc, m_nScrollOffset);
}

void CCaptionEditWnd::DrawPlaceholder(CDC* dc) {
  CString placeholder = AppText(u"CaptionEditWnd", u"IDS_CAPTION_EDIT_ENTER", u"Enter Caption Text");
  CCaptionStyleValues style = GetCaptionStyleValues();
  Graphics graphics(dc->GetSafeHdc());
  graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
  COLORREF c = style.textColour;
  // The prompt is drawn opaque, whatever opacity the style holds.
  SolidBrush brush(Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
  FontFamily family(style.fontName);
  Font font(&family, (REAL)CaptionFontSizeOrDefault(style.fontSize), FontStyleItalic, UnitPixel);
  StringFormat format(StringFormat::GenericTypographic());
  format.SetFormatFlags(format.GetFormatFlags() | StringFormatFlagsMeasureTrailingSpaces);
  RectF bounds;
  graphics.MeasureString(placeholder, placeholder.GetLength(), &font, RectF(0, 0, 0, 0), StringFormat::GenericDefault(),
                         &bounds);
  CRect client;
  GetClientRect(&client);
  int W = 0, H = 0;
  GetCaptionCanvasSize(W, H);
  int left = client.left, right = client.right - EditSx(17);
  if ((int)(0.8 * W) < right - left) right = left + (int)(0.8 * W);
  REAL x = 0;
  // In a row 400 wide, a prompt 150 wide starts at 125 for cases 0 and 2 and at 250 for case 3.
  // Other values start at the left edge.
  switch (style.alignment) {
    case 0:
    case 2: x = (REAL)(right - left - bounds.Width) / 2; break;
    case 3: x = (REAL)right - bounds.Width; break;
    default: break;
  }
  graphics.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
  graphics.DrawString(placeholder, placeholder.GetLength(), &font, RectF(x, 0, bounds.Width, bounds.Height), nullptr,
                      &brush);
}

// ---------------------------------------------------------------------------------------------
// Window messages

int CCaptionEditWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The bar starts with no size and gets its place from OnSize. If it cannot be created the editor
  // still opens, which is why other methods test m_scrollBar.m_hWnd.
  if (m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, CRect(0, 0, 0, 0), this,
                         IDC_CAPTION_EDIT_SCROLL)) {
    // A starting range only; SetScrollOffset and UpdateScrollRange replace it with the text and
    // client heights.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 100, 100, 0, 0};
    m_scrollBar.SetScrollInfo(&info, TRUE);
    if (CMontrixApp* app = GetMontrixApp())
      m_scrollBar.PrepareImages(app->GetHorizontalScrollDC(), app->GetVerticalScrollDC());
    m_scrollBar.EnableWindow(FALSE);
    m_scrollBar.ShowWindow(SW_HIDE);
  }
  return 0;
}

void CCaptionEditWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_scrollBar.m_hWnd) m_scrollBar.MoveWindow(cx - EditSx(17), 0, EditSx(17), cy);
}

void CCaptionEditWnd::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  m_bSelecting = TRUE;
  m_bCaretShown = TRUE;
  // With the capture, moves and the button's release arrive here even when the pointer leaves the
  // window during a drag.
  SetCapture();
  CCaptionInfo* text = Text();
  if (!text) return;
  if (text->GetParagraphCount() > 0) {
    text->ClearSelection();
    // The offset turns the client position into a text position, the reverse of ShowCaretAt.
    text->PlaceCaretAt(POINT{point.x, point.y + m_nScrollOffset});
    LayoutText();
    ScrollCaretIntoView();
    ::DestroyCaret();
    CreateCaret();
    ShowCaretAt();
    Repaint();
  } else {
    // The focus is here by now, so this repaint removes the prompt before the first paragraph is
    // added.
    Repaint();
    CRect client;
    GetClientRect(&client);
    // An empty text needs a paragraph for the caret to stand in. This preparation is not recorded
    // as an undo step.
    text->InsertParagraphBreak(RECT{client.left, client.top, client.right, client.top + CaretHeight()});
    LayoutText();
    ::DestroyCaret();
    CreateCaret();
    ShowCaretAt();
  }
}

void CCaptionEditWnd::OnLButtonUp(UINT, CPoint) {
  m_bSelecting = FALSE;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CCaptionEditWnd::OnMouseMove(UINT nFlags, CPoint point) {
  // A tracking request ends with the leave message, so the flag is cleared there and the next move
  // asks again.
  if (!m_bTrackingMouse) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
    m_bTrackingMouse = ::TrackMouseEvent(&track);
  }
  CCaptionInfo* text = Text();
  // Both the flag and the button state must agree, so a move with the button already up does not
  // extend the selection.
  if (!text || !m_bSelecting || !(nFlags & MK_LBUTTON) || text->GetParagraphCount() == 0) return;
  // Captured moves can lie outside the window. A y of -30 at offset 20 would give -10 and is
  // raised to 0, while x stays within the text area.
  POINT at{std::clamp<LONG>(point.x, 0, GetTextArea().right), std::max<LONG>(0, point.y + m_nScrollOffset)};
  text->DragCaretTo(at);
  ScrollCaretIntoView();
  // The flag makes sure that a long drag hides the caret once. Repeated hides would add up and
  // need as many shows.
  if (m_bCaretShown && text->HasSelection()) {
    ::HideCaret(m_hWnd);
    m_bCaretShown = FALSE;
  }
  Repaint();
}

void CCaptionEditWnd::OnMouseLeave() {
  m_bTrackingMouse = FALSE;
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
}

BOOL CCaptionEditWnd::OnMouseWheel(UINT, short zDelta, CPoint) {
  if (!m_scrollBar.m_hWnd || !m_scrollBar.IsWindowVisible()) return TRUE;
  // One line per full wheel notch of 120: a delta of 240 scrolls twice, one of 60 not at all.
  int steps = std::abs((int)zDelta) / WHEEL_DELTA;
  for (int i = 0; i < steps; ++i)
    SendMessage(WM_VSCROLL, zDelta > 0 ? SB_LINEUP : SB_LINEDOWN, (LPARAM)m_scrollBar.m_hWnd);
  if (steps > 0) SendMessage(WM_VSCROLL, SB_ENDSCROLL, (LPARAM)m_scrollBar.m_hWnd);
  return TRUE;
}

void CCaptionEditWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  SetFocus();
  CCaptionInfo* text = Text();
  if (!text || text->GetText(0).IsEmpty() || !m_scrollBar.m_hWnd) return;
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  int page = (int)info.nPage, position = info.nPos;
  switch (nSBCode) {
    case SB_LINEUP: position -= CDpiScale::ScaleY(20); break;
    case SB_LINEDOWN: position += CDpiScale::ScaleY(20); break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = info.nMax - page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = (int)nPos; break;
    default: break;
  }
  // The last position is the range less one page, so 300 with a page of 100 stops at 200.
  position = std::min(info.nMax - page, std::max(0, position));
  // The offset is never negative, even when the page exceeds the range.
  position = std::max(0, position);
  // Only the position is written back; the range and page keep their values.
  info.fMask = SIF_POS;
  info.nPos = position;
  m_scrollBar.SetScrollInfo(&info, TRUE);
  m_nScrollOffset = position;
  if (m_bCaretShown) ShowCaretAt();
  Repaint();
}

// A thread shares one caret, so it is given up here for the window that takes over. The repaint
// brings the prompt back when the text is empty.
void CCaptionEditWnd::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  ::HideCaret(m_hWnd);
  ::DestroyCaret();
  Repaint();
}

// ---------------------------------------------------------------------------------------------
// Keys and characters

BOOL CCaptionEditWnd::PreTranslateMessage(MSG* pMsg) {
  // Keys are taken before translation. A handled key is not dispatched or turned into a character,
  // so Ctrl+V does not also reach OnChar.
  if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd && HandleKey((UINT)pMsg->wParam)) return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

// TRUE means the key is used up, even if it changed nothing. A Ctrl combination without a case of
// its own goes on to the second switch, so Ctrl+Home acts like Home.
BOOL CCaptionEditWnd::HandleKey(UINT key) {
  CCaptionInfo* text = Text();
  if (!text) return FALSE;
  if (ControlDown() && ::GetFocus() == m_hWnd) {
    switch (key) {
      case 'A':
        text->SelectAll();
        ::HideCaret(m_hWnd);
        Repaint();
        return TRUE;
      case 'C': CopySelection(); return TRUE;
      case 'X':
        if (HasSelection()) {
          // The snapshot must precede the deletion, and the copy too, since it reads the selection
          // that is about to go.
          text->CopyTo(m_before);
          CopySelection();
          text->DeleteSelection();
          ScrollAfterRemoval();
          ShowCaretAt();
          m_bCaretShown = TRUE;
          Record(EditCut);
        }
        return TRUE;
      case 'V': {
        // One snapshot before both the deletion and the insertion makes a paste over a selection a
        // single undo step.
        text->CopyTo(m_before);
        bool replaced = HasSelection();
        if (replaced) {
          text->DeleteSelection();
          m_bCaretShown = TRUE;
          ::ShowCaret(m_hWnd);
          ScrollAfterRemoval();
        }
        PasteText();
        Record(replaced ? EditPasteOverSelection : EditTyped);
        return TRUE;
      }
      default: break;
    }
  }
  switch (key) {
    case VK_END:
    case VK_HOME:
      if (key == VK_END)
        text->CaretLineEnd();
      else
        text->CaretLineStart();
      // The text object knows the new caret position, but only a layout turns it into m_ptCaret.
      LayoutText();
      ShowCaretAt();
      return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      if (key == VK_LEFT) text->CaretLeft();
      if (key == VK_RIGHT) text->CaretRight();
      if (key == VK_UP) text->CaretUp();
      if (key == VK_DOWN) text->CaretDown();
      LayoutText();
      ScrollCaretIntoView();
      ShowCaretAt();
      Repaint();
      return TRUE;
    case VK_DELETE: {
      text->CopyTo(m_before);
      int kind;
      if (HasSelection()) {
        text->DeleteSelection();
        m_bCaretShown = TRUE;
        kind = EditSelectionRemoved;
      } else if (text->IsCaretBeforeParagraphEnd()) {
        text->DeleteForward();
        kind = EditDelete;
      } else {
        // At a paragraph's end Delete changes nothing and records nothing, so the next paragraph
        // is not joined on.
        return TRUE;
      }
      ScrollAfterRemoval();
      ShowCaretAt();
      Record(kind);
      return TRUE;
    }
    default: return FALSE;
  }
}

// Takes Backspace (8), Enter (13) and characters from 32 up; other control characters leave the
// text alone. The caret is hidden during the change, so each way out after that point must show it
// again.
void CCaptionEditWnd::OnChar(UINT nChar, UINT, UINT) {
  CCaptionInfo* text = Text();
  if (!text) return;
  ::HideCaret(m_hWnd);
  text->CopyTo(m_before);
  if (nChar == 8) {
    if (text->GetParagraphCount() == 0) {
      ::ShowCaret(m_hWnd);
      return;
    }
    int kind = EditBackspace;
    if (text->HasSelection()) {
      text->DeleteSelection();
      m_bCaretShown = TRUE;
      ::ShowCaret(m_hWnd);
      kind = EditSelectionRemoved;
    } else {
      text->Backspace();
    }
    LayoutText();
    ScrollCaretIntoView();
    Record(kind);
    ShowCaretAt();
  } else if (nChar == 13) {
    double h = MeasureLetterHeight();
    CRect client;
    GetClientRect(&client);
    // Adding 0.5 before the cut rounds to the nearest pixel: 19.2 gives 19 and 19.6 gives 20.
    text->InsertParagraphBreak(RECT{client.left, client.top, client.right, client.top + (int)(h + 0.5)});
    LayoutText();
    Record(EditTyped);
    ScrollCaretIntoView();
    ShowCaretAt();
  } else if (nChar > 31) {
    bool replaced = false;
    // Typing over a selection removes it first. m_before already holds the text with the
    // selection, so undo brings both changes back together.
    if (text->GetParagraphCount() > 0 && text->HasSelection()) {
      text->DeleteSelection();
      m_bCaretShown = TRUE;
      ::ShowCaret(m_hWnd);
      ScrollAfterRemoval();
      replaced = true;
    }
    CCharacterInfo character;
    character.SetText(CString((WCHAR)nChar));
    // A typed character takes the typing style that SetCharacterStyle has stored, which also works
    // when no text exists yet.
    character.SetBold(text->GetTypingBold());
    character.SetItalic(text->GetTypingItalic());
    character.SetUnderline(text->GetTypingUnderline());
    if (text->GetParagraphCount() == 0) text->InsertParagraphBreak(FirstLineRect(MeasureLetterHeight(), false));
    text->InsertCharacter(character);
    LayoutText();
    Record(replaced ? EditTypedOverSelection : EditTyped);
    ScrollCaretIntoView();
    ShowCaretAt();
  } else {
    ::ShowCaret(m_hWnd);
  }
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void CCaptionEditWnd::CopySelection() {
  CCaptionInfo* text = Text();
  if (!text || !text->HasSelection()) return;
  CString selected = text->GetSelectedText();
  if (!::OpenClipboard(m_hWnd)) return;
  ::EmptyClipboard();
  // The terminating zero is counted, so "abc" needs 8 bytes.
  SIZE_T bytes = (SIZE_T)(selected.GetLength() + 1) * sizeof(WCHAR);
  // The clipboard requires movable memory. Once SetClipboardData has accepted the block, the
  // system owns it and it must not be freed here; only a failed lock frees it.
  if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (auto* data = static_cast<WCHAR*>(::GlobalLock(block))) {
      std::copy(selected.GetString(), selected.GetString() + selected.GetLength() + 1, data);
      ::GlobalUnlock(block);
      ::SetClipboardData(CF_UNICODETEXT, block);
    } else {
      ::GlobalFree(block);
    }
  }
  ::CloseClipboard();
}

void CCaptionEditWnd::PasteText() {
  CCaptionInfo* text = Text();
  if (!text || !::OpenClipboard(m_hWnd)) return;
  // The characters are copied out so that the clipboard is closed again before the slower editing
  // and layout begin.
  std::vector<WCHAR> units;
  if (::IsClipboardFormatAvailable(CF_TEXT) || ::IsClipboardFormatAvailable(CF_OEMTEXT) ||
      ::IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    ::HideCaret(m_hWnd);
    // Windows converts the other two text formats to Unicode on request, so one read serves the
    // three formats tested above.
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* source = static_cast<const WCHAR*>(::GlobalLock(data))) {
        // The block's size bounds the loop in case the data has no terminating zero.
        SIZE_T limit = ::GlobalSize(data) / sizeof(WCHAR);
        for (SIZE_T i = 0; i < limit && source[i]; ++i) units.push_back(source[i]);
        ::GlobalUnlock(data);
      }
    }
  }
  ::CloseClipboard();
  if (units.empty()) return;
  RECT line = FirstLineRect(MeasureLetterHeight(), true);
  for (WCHAR unit : units) {
    // CR LF and a lone LF both break the paragraph: a line feed kept as a character would read
    // back from the project file as a break and shift every later style run.
    if (unit == u'\r') continue;
    if (unit == u'\n') {
      text->InsertParagraphBreak(line);
      continue;
    }
    // Pasting "a", CR LF, "b" into an empty text adds a paragraph, the a, a second paragraph and
    // the b.
    if (text->GetParagraphCount() == 0) text->InsertParagraphBreak(line);
    CCharacterInfo character;
    character.SetText(CString(unit));
    text->InsertCharacter(character);
  }
  LayoutText();
  ScrollCaretIntoView();
  ShowCaretAt();
  NotifyCaption();
}

// ---------------------------------------------------------------------------------------------
// Style handlers

void CCaptionEditWnd::SetCharacterStyle(int value, int kind) {
  // kind picks bold (0), italic (1) or underline (2). The typing style is set even for an empty
  // text, while the document gets a step only when characters are selected.
  CCaptionInfo* text = Text();
  if (!text) return;
  if (kind == 0) text->SetTypingBold(value);
  if (kind == 1) text->SetTypingItalic(value);
  if (kind == 2) text->SetTypingUnderline(value);
  if (text->GetParagraphCount() == 0) return;
  bool selected = text->HasSelection();
  // A local snapshot, so the one in m_before stays untouched.
  CCaptionInfo before;
  if (selected) text->CopyTo(before);
  if (kind == 0) text->ToggleBold(value);
  if (kind == 1) text->ToggleItalic(value);
  if (kind == 2) text->ToggleUnderline(value);
  // Styled letters can have other widths, so lines and caret are worked out again.
  LayoutText();
  if (!selected) return;
  int firstParagraph = 0, firstPosition = 0, lastParagraph = 0, lastPosition = 0;
  text->GetFirstSelected(firstParagraph, firstPosition);
  text->GetLastSelected(lastParagraph, lastPosition);
  if (CTDocument* document = OpenDocument())
    document->EditCharacterInfo(GetCaption(), firstParagraph, firstPosition, lastParagraph, lastPosition, value, kind,
                                &before);
}

// Like the other Apply methods, this changes the live text without handing the document an undo
// step; the Commit methods do that.
void CCaptionEditWnd::ApplyFontName(const CString& name) {
  CCaptionInfo* text = Text();
  if (!text) return;
  text->SetFontName(name);
  if (!text->GetText(0).IsEmpty()) RelayoutCaret(false);
  Repaint();
}

void CCaptionEditWnd::ApplyTextColor(COLORREF colour) {
  if (!Text()) return;
  m_pText->SetTextColour(colour);
  Repaint();
}

void CCaptionEditWnd::ApplyBkgColor(COLORREF colour) {
  if (!Text()) return;
  m_pText->SetBackgroundColour(colour);
  Repaint();
}

// The number is not used: the owner has already stored it in the shared style, and CommitOpacity
// is what writes it to the caption.
void CCaptionEditWnd::ApplyOpacity(int) {
  if (Text()) NotifyCaption();
}

void CCaptionEditWnd::ApplyFontSize(int size) {
  CCaptionInfo* text = Text();
  if (!text) return;
  text->SetFontSize(size);
  // The caret must be rebuilt for the new size. Its height comes from GetCaptionStyleValues, not
  // from this text, so the shared style has to be changed first.
  if (text->GetParagraphCount() > 0) RelayoutCaret(true);
  Repaint();
}

void CCaptionEditWnd::ApplyAlignment(int preset) {
  if (!Text()) return;
  m_pText->SetAlignment(preset);
  // LayoutText also reads the alignment from the shared style, so the same order applies here.
  RelayoutCaret(false);
  Repaint();
}

void CCaptionEditWnd::ApplyPosition(int preset) {
  // The editor's layout does not use the position, so nothing is laid out again.
  if (Text()) m_pText->SetPosition(preset);
}

// Wraps a style change as one document step: snapshot, change, then hand over the old state. The
// change runs before this returns, so callers may capture locals by reference.
void CCaptionEditWnd::CommitStyle(const std::function<void(CCaptionInfo&)>& change) {
  CCaptionInfo* text = Text();
  if (!text) return;
  text->CopyTo(m_before);
  change(*text);
  if (CTDocument* document = OpenDocument()) document->ModifyCaptionProperty(m_before);
}

void CCaptionEditWnd::CommitFontName(const CString& name) {
  CommitStyle(
      [&](CCaptionInfo& text) {
        text.SetFontName(name);
        LayoutText();
        ScrollCaretIntoView();
        if (!text.GetText(0).IsEmpty()) ShowCaretAt();
      });
}

void CCaptionEditWnd::CommitTextColor(COLORREF colour) {
  CommitStyle([&](CCaptionInfo& text) { text.SetTextColour(colour); });
}
void CCaptionEditWnd::CommitBkgColor(COLORREF colour) {
  CommitStyle([&](CCaptionInfo& text) { text.SetBackgroundColour(colour); });
}
void CCaptionEditWnd::CommitOpacity(int percent) {
  CommitStyle([&](CCaptionInfo& text) { text.SetOpacity(percent); });
}

void CCaptionEditWnd::CommitFontSize(int size) {
  CommitStyle(
      [&](CCaptionInfo& text) {
        text.SetFontSize(size);
        // Runs inside the change, so the caret already has its new height when the document is
        // told.
        RelayoutCaret(true);
      });
}

void CCaptionEditWnd::CommitAlignment(int preset) {
  CommitStyle([&](CCaptionInfo& text) { text.SetAlignment(preset); });
}
void CCaptionEditWnd::CommitPosition(int preset) {
  CommitStyle([&](CCaptionInfo& text) { text.SetPosition(preset); });
}

void CCaptionEditWnd::BeginStyleChange() {
  if (Text()) m_pText->CopyTo(m_before);
}
