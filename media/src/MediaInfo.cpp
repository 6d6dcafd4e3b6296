/*
 * Holds what the media kinds share: the file checks, the item's state, the project JSON and the
 * painting of cells, list rows and drag images. Probe opens the file and reads its size and time,
 * and Validate decides whether a kind may go on to decode. The composing methods paint the common
 * parts in a fixed order and call the kind's picture function when m_nChecked is set and the state
 * is ready. Item rectangles are stored without scrolling and are shifted when drawn.
 */
#include "MediaInfo.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <string>

#include <sys/stat.h>

#include "DpiScale.h"
#include "MediaItemLook.h"
#include "gdiplus.h"
#include "MediaEngine.h"
#include "Shlwapi.h"
#include "SkinImage.h"
#include "afxwin.h"
#include "TextHelpers.h"

namespace {
constexpr COLORREF kMediaSelectionLight = RGB(121, 187, 250);
// 100-ns steps between 1601 and 1970.
constexpr int64_t kMediaFileTimeEpoch = 116444736000000000LL;

void MediaFillRect(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The hollow brush leaves the inside untouched, so a frame can go over a finished picture.
void MediaFrameRect(HDC dc, const RECT& r, COLORREF color, int width) {
  HPEN pen = CreatePen(PS_SOLID, width, color);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  // The old objects go back into the DC first, because a pen must not be deleted while it is
  // selected.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void MediaDrawText(HDC dc, const CString& text, RECT r, COLORREF color, UINT format, CFont* font) {
  // Without a usable font the DC keeps its current one; oldFont stays null and nothing is restored
  // below.
  HGDIOBJ oldFont = font != nullptr && font->GetSafeHandle() != nullptr ? SelectObject(dc, font->GetSafeHandle()) : nullptr;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, color);
  DrawTextW(dc, text.GetString(), text.GetLength(), &r, format);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  if (oldFont != nullptr)
    SelectObject(dc, oldFont);
}

// Turns a stored rectangle into view coordinates: a top of 500 with a scroll position of 120 is
// drawn at 380.
RECT MediaShifted(RECT r, int dy) {
  OffsetRect(&r, 0, -dy);
  return r;
}

// DT_NOPREFIX matters for file names: without it, an & would vanish and underline the next
// character.
constexpr UINT kMediaNameFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
}  // namespace

// Works on the text of the path and does not touch the disk. "a/photo.jpg" gives the name
// "photo.jpg" and the extension "JPG"; a name without a dot, such as "readme", is its own
// extension, "README".
CMediaInfo::CMediaInfo(const CString& fullPath) : m_strFullPath(fullPath) {
  int slash = std::max(fullPath.ReverseFind(u'\\'), fullPath.ReverseFind(u'/'));
  m_strFileName = slash >= 0 ? fullPath.Mid(slash + 1) : fullPath;
  int dot = m_strFileName.ReverseFind(u'.');
  m_strExtension = dot >= 0 ? m_strFileName.Mid(dot + 1) : m_strFileName;
  m_strExtension.MakeUpper();
}

CMediaInfo::~CMediaInfo() {
  CloseFile();
  // A bitmap that is not owned belongs to someone else and is left alone.
  if (m_hThumbnail != nullptr && m_bThumbnailOwned)
    DeleteObject(m_hThumbnail);
}

void CMediaInfo::CloseFile() {
  if (IsFileOpen())
    m_file.Close();
}

bool CMediaInfo::FileExists() const { return PathFileExistsW(m_strFullPath.GetString()) != FALSE; }

// Each failed check sets a state that tells missing from unreadable. Success changes no state and
// leaves the file open, until CloseFile or the destructor.
bool CMediaInfo::Probe() {
  // A checked item is finished: it returns false here with its state unchanged, so this result
  // alone does not mean that the file is bad.
  if (m_nChecked)
    return false;
  if (!FileExists()) {
    m_nState = StateMissing;
    return false;
  }
  DWORD attributes = GetFileAttributesW(m_strFullPath.GetString());
  // A folder passes the existence test above, so it has to be turned away here.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    m_nState = StateUnreadable;
    return false;
  }
  // Only regular files: opening a pipe or a device named in a project file could block forever.
  std::string narrow;
  struct stat status {};
  if (WideToUtf8(m_strFullPath.GetString(), narrow) == 0 || stat(narrow.c_str(), &status) != 0 ||
      !S_ISREG(status.st_mode)) {
    m_nState = StateUnreadable;
    return false;
  }
  // A probe of an item whose file is still open (a refresh) reopens it.
  CloseFile();
  // shareDenyWrite keeps others from writing to the file for as long as the item holds it open.
  if (!m_file.Open(m_strFullPath.GetString(), CFile::modeRead | CFile::shareDenyWrite)) {
    m_nState = StateUnreadable;
    return false;
  }
  m_strFileName = m_file.GetFileName();
  LARGE_INTEGER size{};
  FILETIME written{};
  // Both calls must succeed; otherwise size and time keep their earlier values.
  if (GetFileSizeEx(m_file.m_hFile, &size) && GetFileTime(m_file.m_hFile, nullptr, nullptr, &written)) {
    // The two 32-bit halves form one count of 100-ns steps since 1601. Less the epoch and divided
    // by 10000000, it becomes Unix seconds: 116444736010000000 gives 1.
    int64_t ticks = (int64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    m_nModificationTime = (ticks - kMediaFileTimeEpoch) / 10000000LL;
    m_nFileSize = uint64_t(size.QuadPart);
  }
  return true;
}

// Returns true when the caller should go on and decode. The caller then has to replace
// StateValidating with a final state and set m_nChecked, as CImageInfo does.
bool CMediaInfo::Validate(int refresh) {
  if (refresh) {
    Probe();
    // A refresh goes on if the item is still unchecked and StateNew after the probe. The base
    // Probe restores neither, so an item to be read again has to be put back to both beforehand.
    return !m_nChecked && m_nState == StateNew;
  }
  if (m_nChecked)
    return false;
  m_nState = StateValidating;
  return true;
}

void CMediaInfo::DurationToTime(double seconds, int32_t& wholeSeconds, int32_t& frame) {
  // Files may declare any length; the frame count must stay within 32 bits.
  constexpr double kLongest = double(INT32_MAX / 30 - 1);
  // Written as a negated comparison so that NaN becomes 0 as well, like negative lengths.
  if (!(seconds > 0))
    seconds = 0;
  // The limit is 2147483647 / 30 - 1 = 71582787 seconds, which makes 2147483610 frames and still
  // fits.
  if (seconds > kLongest)
    seconds = kLongest;
  double whole = std::trunc(seconds);
  wholeSeconds = int32_t(whole);
  // Frames count 30 to the second, from 0 to 29: for 2.5 seconds, 0.5 * 30 gives frame 15. The
  // minimum keeps rounding from ever producing a frame 30.
  frame = std::min(29, int32_t(std::trunc((seconds - whole) * 30.0)));
}

// 2.5 seconds split into 2 and frame 15, which makes 2 * 30 + 15 = 75.
int32_t CMediaInfo::DurationToFrames(double seconds) {
  int32_t whole = 0, frame = 0;
  DurationToTime(seconds, whole, frame);
  return whole * 30 + frame;
}

// Uses the time zone of the machine, so the same file can show different texts on different ones.
// A time that cannot be converted gives an empty text.
CString CMediaInfo::FormatLocalTime(int64_t seconds) {
  time_t t = time_t(seconds);
  struct tm local {};
  char text[64] = {};
  if (localtime_r(&t, &local) != nullptr)
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  CString wide;
  Utf8ToWide(text, wide);
  return wide;
}

CString CMediaInfo::GetModificationTimeText() const { return FormatLocalTime(m_nModificationTime); }

void CMediaInfo::SaveJson(Json::Value& object, int exportFlag) {
  std::string src, modified;
  // An export stores the export name in place of the full path.
  WideToUtf8((exportFlag ? GetExportName() : m_strFullPath).GetString(), src);
  WideToUtf8(GetModificationTimeText().GetString(), modified);
  object["type"] = m_nMediaType;
  object["src"] = src;
  object["width"] = m_nWidth;
  object["height"] = m_nHeight;
  object["size"] = Json::UInt64(m_nFileSize);
  object["lastmodification"] = modified;
  // Saved as whole frames, so a part of a frame is lost: 2.99 seconds become 2 * 30 + 29 = 89.
  object["duration"] = DurationToFrames(m_dDuration);
}

void CMediaInfo::LoadJson(const Json::Value& object, MediaLoadProgressCallback progress, void* context,
                          const CString& projectPath, int position) {
  (void)projectPath;
  // Read only to check the members' types: everything is taken from the file again below.
  (void)object["type"].asInt();
  (void)object["width"].asInt();
  (void)object["height"].asInt();
  (void)object["size"].asUInt64();
  (void)object["lastmodification"].asString();
  (void)object["duration"].asInt();
  CString text;
  text.Format(GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_DECODING_MEDIA", u"Decoding media file %s...").GetString(),
              m_strFullPath.GetString());
  // Reported before the validation, which does the slow work, so that the text names the file
  // being read.
  if (progress != nullptr)
    progress(context, text.GetString(), position);
  // Passing 1 forces a probe of the file, so the item shows what is on disk now and not what was
  // saved.
  Validate(1);
}

void CMediaInfo::DrawThumbnailBackground(HDC dc, int scrollPos) {
  RECT r = MediaShifted(m_rcThumbItem, scrollPos);
  int g = CDpiScale::ScaleX(1);
  InflateRect(&r, g, g);
  MediaFillRect(dc, r, GetMediaItemLook()->itemFrame);
}

// Draws the first state of a skin strip: a horizontal image 90 wide with 3 states shows its left
// 30. AlphaBlend with AC_SRC_ALPHA expects a 32-bit bitmap with premultiplied colours.
void CMediaInfo::DrawSkinImage(HDC dc, const SKINIMAGE* image, int x, int y) {
  if (image == nullptr || image->bitmap == nullptr)
    return;
  // At least 1, since a count of 0 would divide by zero below.
  int states = std::max(1, image->stateCount);
  int w = image->horizontal ? image->width / states : image->width;
  int h = image->horizontal ? image->height : image->height / states;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, image->bitmap);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, w, h, memory, 0, 0, w, h, blend);
  // The bitmap is shared skin data, so it is taken out of the memory DC before that is deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
}

void CMediaInfo::DrawMissingOverlay(HDC dc, int scrollPos) {
  RECT area = MediaShifted(m_rcPicture, scrollPos);
  if (const SKINIMAGE* image = GetMediaItemLook()->missingMedia)
    DrawSkinImage(dc, image, (area.left + area.right - image->width) / 2, (area.top + area.bottom - image->height) / 2);
  // The cell comes here for missing and for unsupported files; the second kind reads "Invalid".
  CString text = m_nState == StateMissing ? GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_MISSING", u"Missing")
                                          : GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_INVALID", u"Invalid");
  MediaDrawText(dc, text, area, GetMediaItemLook()->itemText,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, GetMediaItemLook()->nameFont);
}

// The meaning of offset depends on dragImage: for a drag image it is the inset from the bitmap's
// corner, otherwise it is the scroll position.
void CMediaInfo::DrawUnreadablePicture(HDC dc, int dragImage, int offset) {
  RECT area = m_rcPicture;
  if (dragImage)
    OffsetRect(&area, offset - m_rcThumbItem.left, offset - m_rcThumbItem.top);
  else
    OffsetRect(&area, 0, -offset);
  if (const SKINIMAGE* image = GetMediaItemLook()->invalidMedia)
    DrawSkinImage(dc, image, (area.left + area.right - image->width) / 2, (area.top + area.bottom - image->height) / 2);
}

void CMediaInfo::DrawThumbnailIcon(HDC dc, int scrollPos, const SKINIMAGE* icon) {
  RECT r = MediaShifted(m_rcThumbIcon, scrollPos);
  DrawSkinImage(dc, icon, r.left, r.top);
}

void CMediaInfo::DrawListIcon(HDC dc, int scrollPos, const SKINIMAGE* icon) {
  RECT r = MediaShifted(m_rcListIcon, scrollPos);
  DrawSkinImage(dc, icon, r.left, r.top);
}

void CMediaInfo::DrawThumbnailName(HDC dc, int scrollPos) {
  MediaDrawText(dc, m_strFileName, MediaShifted(m_rcThumbName, scrollPos), GetMediaItemLook()->itemText, kMediaNameFormat, GetMediaItemLook()->nameFont);
}

void CMediaInfo::DrawThumbnailFrame(HDC dc, int scrollPos) {
  RECT r = MediaShifted(m_rcThumbItem, scrollPos);
  int width = CDpiScale::ScaleX(2);
  // Selected and hovered together has to be tested first, or the plain selection colour would win.
  if (m_nSelected && m_nHovered)
    MediaFrameRect(dc, r, kMediaSelectionLight, width);
  else if (m_nSelected)
    MediaFrameRect(dc, r, GetMediaItemLook()->selection, width);
  else if (m_nHovered) {
    // The selection colour at alpha 100, over whatever the cell shows.
    COLORREF c = GetMediaItemLook()->selection;
    // GDI pens have no alpha, so the translucent frame goes through GDI+.
    Gdiplus::Graphics graphics(dc);
    Gdiplus::Pen pen(Gdiplus::Color(100, GetRValue(c), GetGValue(c), GetBValue(c)), Gdiplus::REAL(width));
    graphics.DrawRectangle(&pen, Gdiplus::REAL(r.left), Gdiplus::REAL(r.top), Gdiplus::REAL(r.right - r.left),
                           Gdiplus::REAL(r.bottom - r.top));
  }
}

void CMediaInfo::DrawListBackground(HDC dc, int scrollPos) {
  RECT r = MediaShifted(m_rcListRowBk, scrollPos);
  MediaFillRect(dc, r, GetMediaItemLook()->paneBackground);
  RECT line = r;
  // The separator takes the lowest part of the row, over the background just filled.
  line.top = r.bottom - CDpiScale::ScaleY(1);
  MediaFillRect(dc, line, GetMediaItemLook()->separator);
}

// Has to run after DrawListBackground, which would cover it. The fill is inset by one pixel on
// each side, and selection wins over hover.
void CMediaInfo::DrawListHighlight(HDC dc, int scrollPos) {
  RECT r = MediaShifted(m_rcListRowBk, scrollPos);
  InflateRect(&r, -1, -1);
  if (m_nSelected)
    MediaFillRect(dc, r, GetMediaItemLook()->itemBackground);
  else if (m_nHovered)
    MediaFillRect(dc, r, GetMediaItemLook()->rowHighlight);
}

void CMediaInfo::DrawListName(HDC dc, int scrollPos) {
  MediaDrawText(dc, m_strFileName, MediaShifted(m_rcListName, scrollPos), GetMediaItemLook()->itemText, kMediaNameFormat, GetMediaItemLook()->nameFont);
}

// 0 means no badge, which is the case for a single item. Before DPI scaling, 2 to 999 get a width
// of 20 and 1000 or more get 27.
int CMediaInfo::GetCountBadgeWidth(int count) {
  if (count < 2)
    return 0;
  return CDpiScale::ScaleX(count > 999 ? 27 : 20);
}

void CMediaInfo::DrawCountBadge(HDC dc, const RECT& rect, int count) {
  int width = GetCountBadgeWidth(count);
  if (width == 0)
    return;
  // rect is used for its size alone, because a drag bitmap starts at 0,0. Unscaled, a 100 x 80
  // rectangle with a count of 5 puts the badge from 80,60 to 100,80.
  RECT origin = rect;
  OffsetRect(&origin, -rect.left, -rect.top);
  RECT badge{origin.right - width, origin.bottom - CDpiScale::ScaleY(20), origin.right, origin.bottom};
  MediaFillRect(dc, badge, GetMediaItemLook()->selection);
  CString text;
  text.Format(u"%d", count);
  MediaDrawText(dc, text, badge, GetMediaItemLook()->itemText, DT_CENTER | DT_VCENTER | DT_SINGLELINE, GetMediaItemLook()->nameFont);
}

// The order is from back to front: background, picture or failure sign, icon, name, frame. Until
// m_nChecked is set, the picture step is skipped, so an item still waiting for its decode shows
// icon and name on an empty cell.
void CMediaInfo::ComposeThumbnailItem(HDC dc, int scrollPos, PictureFunction drawPicture, const SKINIMAGE* icon) {
  DrawThumbnailBackground(dc, scrollPos);
  if (m_nChecked) {
    if (m_nState == StateMissing || m_nState == StateUnsupported)
      DrawMissingOverlay(dc, scrollPos);
    else if (m_nState == StateUnreadable)
      DrawUnreadablePicture(dc, 0, scrollPos);
    else if (m_nState == StateReady && drawPicture != nullptr)
      drawPicture(this, dc, POINT{0, -scrollPos});
  }
  // The icon comes after the picture and stays visible where the two overlap.
  DrawThumbnailIcon(dc, scrollPos, icon);
  DrawThumbnailName(dc, scrollPos);
  if (m_nSelected || m_nHovered)
    DrawThumbnailFrame(dc, scrollPos);
}

void CMediaInfo::ComposeListItem(HDC dc, int scrollPos, const SKINIMAGE* icon) {
  DrawListBackground(dc, scrollPos);
  DrawListHighlight(dc, scrollPos);
  DrawListIcon(dc, scrollPos, icon);
  DrawListName(dc, scrollPos);
}

// viewFlag selects the look of a cell when set and of a list row when 0. The bitmap has its own
// origin, so each stored rectangle is moved by the corner of its cell or row.
void CMediaInfo::ComposeDragImage(HDC dc, int viewFlag, int itemCount, int framePen, PictureFunction drawPicture,
                                  const SKINIMAGE* icon) {
  if (viewFlag) {
    RECT r = m_rcScrolledItemFrame;
    OffsetRect(&r, -r.left, -r.top);
    MediaFillRect(dc, r, GetMediaItemLook()->itemFrame);
    int one = CDpiScale::ScaleX(1);
    if (m_nChecked && (m_nState == StateUnreadable || m_nState == StateUnsupported))
      DrawUnreadablePicture(dc, 1, one);
    else if (m_nChecked && m_nState == StateReady && drawPicture != nullptr)
      drawPicture(this, dc, POINT{one - m_rcThumbItem.left, one - m_rcThumbItem.top});
    RECT iconRect = m_rcThumbIcon;
    OffsetRect(&iconRect, one - m_rcThumbItem.left, one - m_rcThumbItem.top);
    DrawSkinImage(dc, icon, iconRect.left, iconRect.top);
    RECT name = m_rcThumbName;
    OffsetRect(&name, -m_rcThumbItem.left, -m_rcThumbItem.top);
    MediaDrawText(dc, m_strFileName, name, GetMediaItemLook()->itemText, kMediaNameFormat, GetMediaItemLook()->nameFont);
    MediaFrameRect(dc, r, GetMediaItemLook()->selection, CDpiScale::ScaleX(framePen));
    // Drawn last, so that the count lies over both picture and frame.
    DrawCountBadge(dc, m_rcScrolledItemFrame, itemCount);
  } else {
    RECT r = m_rcScrolledListRow;
    OffsetRect(&r, -r.left, -r.top);
    MediaFillRect(dc, r, GetMediaItemLook()->paneBackground);
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    MediaFillRect(dc, inner, GetMediaItemLook()->itemBackground);
    if (icon != nullptr) {
      int states = std::max(1, icon->stateCount);
      // The height of a single state is needed to centre the icon: a vertical strip 48 high with 3
      // states counts as 16.
      int h = icon->horizontal ? icon->height : icon->height / states;
      DrawSkinImage(dc, icon, CDpiScale::ScaleX(12), (r.bottom - h) / 2);
    }
    RECT name = m_rcListName;
    // The name lies in list coordinates; without the row's corner subtracted, rows further down
    // would draw it outside the bitmap.
    OffsetRect(&name, -m_rcListRow.left, -m_rcListRow.top);
    MediaDrawText(dc, m_strFileName, name, GetMediaItemLook()->itemText, kMediaNameFormat, GetMediaItemLook()->nameFont);
    DrawCountBadge(dc, m_rcScrolledListRow, itemCount);
  }
}

// A kind without its own look (an image item still to come) draws the common parts.
void CMediaInfo::DrawThumbnailItem(HDC dc, int scrollPos) { ComposeThumbnailItem(dc, scrollPos, nullptr, nullptr); }

// With a null icon DrawSkinImage returns at once, so the row shows its background, highlight and
// name.
void CMediaInfo::DrawListItem(HDC dc, int scrollPos) { ComposeListItem(dc, scrollPos, nullptr); }

void CMediaInfo::RenderDragImage(HDC dc, int viewFlag, int itemCount) {
  // The null picture function leaves the picture out even when the item is ready.
  ComposeDragImage(dc, viewFlag, itemCount, 1, nullptr, nullptr);
}

// Gives just the name, with no look at the state, so a kind that wants failure texts or details
// has to override it, as CImageInfo does.
CString CMediaInfo::GetInfoText() {
  CString text = GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_NAME", u"Name:");
  text.AppendFormat(u"  %s", m_strFileName.GetString());
  return text;
}
