/*
 * Lays out and paints the filter bars of a timeline row, names them, and builds the bar class that
 * belongs to a filter index. CalcLayout turns the begin and end times into rectangles that ignore
 * scrolling, and Draw shifts copies of them by the owner's scroll position, so layout has to run
 * before painting. Draw composes the visible part of a bar in an off-screen bitmap and copies it
 * out in one step. The ReadJson helpers share one rule: the ok flag is cleared on bad input and
 * never set, so one flag can gather the result of several reads.
 */
#include "FilterProperty.h"

#include <json/json.h>

#include <cmath>
#include <memory>
#include <typeinfo>

#include "AppServices.h"
#include "DpiScale.h"
#include "FilterPropertyBlackWhite.h"
#include "FilterPropertyBlur.h"
#include "FilterPropertyExposure.h"
#include "FilterPropertyLCE.h"
#include "FilterPropertyPhotoEffect.h"
#include "FilterPropertyRGB.h"
#include "FilterPropertySharpen.h"
#include "FilterPropertyVibrance.h"
#include "FilterPropertyVignette.h"
#include "FilterPropertyWhiteBalance.h"
#include "ImageFilterNames.h"
#include "LayerPropertyController.h"
#include "LayerTimeScale.h"
#include "MultiLanguage.h"
#include "PropertyLayer.h"
#include "SkinTables.h"
#include "gdiplus.h"

namespace {


// Bar, text and grip colours come in pairs picked by the selected flag; text and grips turn dark
// on the bright selected bar to stay readable.
const COLORREF kFilterBarSelected = RGB(0xFF, 0xC8, 0x2E);
const COLORREF kFilterBarPlain = RGB(0x1A, 0x68, 0xC5);
const COLORREF kFilterTextSelected = RGB(0x39, 0x43, 0x4C);
const COLORREF kFilterTextPlain = RGB(0xD2, 0xD2, 0xD2);
const COLORREF kFilterGripSelected = RGB(0x39, 0x43, 0x4C);
const COLORREF kFilterGripPlain = RGB(0xFF, 0xFF, 0xFF);

// An opaque anti-aliased rounded rectangle through GDI+.
void FilterPropertyFillRoundedRect(CDC* dc, const RECT& rect, int radius, COLORREF colour) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0)
    return;
  // AddArc takes the bounding box of the whole ellipse, so its side is twice the radius: radius 3
  // gives boxes of 6 by 6. The arcs run clockwise from the top left, and GDI+ joins them with the
  // straight edges.
  const int d = 2 * radius;
  Gdiplus::Graphics graphics(dc->GetSafeHdc());
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  Gdiplus::GraphicsPath path;
  path.AddArc(rect.left, rect.top, d, d, 180.0f, 90.0f);
  path.AddArc(rect.right - d, rect.top, d, d, 270.0f, 90.0f);
  path.AddArc(rect.right - d, rect.bottom - d, d, d, 0.0f, 90.0f);
  path.AddArc(rect.left, rect.bottom - d, d, d, 90.0f, 90.0f);
  path.CloseFigure();
  Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(colour), GetGValue(colour), GetBValue(colour)));
  graphics.FillPath(&brush, &path);
}

// Draws three upright lines, measured inward from the outer edge of the part, so the left grip
// passes fromLeft as true and the right grip false.
void FilterPropertyGripLines(CDC* dc, const RECT& part, bool fromLeft, COLORREF colour) {
  CPen pen;
  pen.CreatePen(PS_SOLID, CDpiScale::ScaleXStep(1), colour);
  CPen* old = dc->SelectObject(&pen);
  for (int step : {6, 8, 10}) {
    const int x = fromLeft ? part.left + CDpiScale::ScaleXStep(step) : part.right - CDpiScale::ScaleXStep(step);
    dc->MoveTo(x, part.top + CDpiScale::ScaleYStep(3));
    dc->LineTo(x, part.bottom - CDpiScale::ScaleYStep(3));
  }
  // The pen has to leave the device context before CPen deletes it, because GDI does not delete a
  // selected pen.
  dc->SelectObject(old);
}

// Works on a copy, so the stored layout rectangles stay free of scrolling.
RECT FilterPropertyMoved(const RECT& r, int dx, int dy) {
  RECT moved = r;
  OffsetRect(&moved, dx, dy);
  return moved;
}

}  // namespace

// Keeps the pointer it is given without cloning, unlike SetSettings.
CFilterProperty::CFilterProperty(int32_t filterId, std::shared_ptr<CAdjustmentLayerSettings> settings)
    : m_pSettings(std::move(settings)) {
  m_nFilterId = filterId;
}

CFilterProperty::~CFilterProperty() = default;

// The name table counts from FilterIndexBase, so the base is taken off the id before the lookup.
// An id without an entry gives an empty string.
CString CFilterProperty::GetName() const {
  const ImageFilterName* entry = FindImageFilterName(m_nFilterId - FilterIndexBase);
  return entry ? LoadImageFilterName(*entry) : CString();
}

// Accepts settings only of the same type as the current ones and stores the result of Clone, not
// the caller's pointer. On false the current settings are untouched.
bool CFilterProperty::SetSettings(const std::shared_ptr<CAdjustmentLayerSettings>& settings) {
  if (!settings || !m_pSettings)
    return false;
  const CAdjustmentLayerSettings& offered = *settings;
  const CAdjustmentLayerSettings& own = *m_pSettings;
  if (typeid(offered) != typeid(own))
    return false;
  m_pSettings = settings->Clone();
  return true;
}

void CFilterProperty::CalcLayout(const RECT& row) {
  const ILayerTimeScale& scale = GetLayerTimeScale();
  m_rcSpan = row;
  m_rcSpan.left = scale.TimeToPixels(m_tBegin);
  m_rcSpan.right = scale.TimeToPixels(m_tEnd);
  // A range shorter than one pixel would leave an empty span that HitTest can never hit. Begin and
  // end both at pixel 40 give the span 40 to 41.
  if (m_rcSpan.right == m_rcSpan.left)
    m_rcSpan.right = m_rcSpan.left + 1;
  m_rcBar = m_rcSpan;
  // The bar ends one pixel above the row, which leaves a line of background between neighbouring
  // rows.
  m_rcBar.bottom -= 1;
  m_rcLabel = m_rcBar;
  InflateRect(&m_rcLabel, -CDpiScale::ScaleXStep(24), -CDpiScale::ScaleYStep(1));
  // Each grip is 16 scaled units wide whatever the bar's length, so the two overlap on a bar
  // narrower than 32; HitTestEdges settles which one wins by the order of its tests.
  m_rcLeftGrip = m_rcBar;
  InflateRect(&m_rcLeftGrip, 0, -CDpiScale::ScaleYStep(1));
  m_rcLeftGrip.right = m_rcBar.left + CDpiScale::ScaleXStep(16);
  m_rcRightGrip = m_rcBar;
  InflateRect(&m_rcRightGrip, 0, -CDpiScale::ScaleYStep(1));
  m_rcRightGrip.left = m_rcBar.right - CDpiScale::ScaleXStep(16);
}

void CFilterProperty::Draw(CDC* dc, const RECT& paint) {
  if (dc == nullptr || m_pController == nullptr || m_pController->GetOwner() == nullptr)
    return;
  ILayerPropertyOwner* owner = m_pController->GetOwner();
  CTimeStamp rowBegin, rowEnd;
  if (m_pLayer != nullptr)
    m_pLayer->GetTimeRange(rowBegin, rowEnd);
  // The bar must overlap the row's time range. Merely touching is not enough: a bar that ends at
  // the row's begin is not drawn.
  if (!(m_tEnd > rowBegin && rowEnd > m_tBegin))
    return;

  // The same shift that CLayerPropertyController::Draw gives the row background; the two must
  // agree or bars drift off their rows.
  const int dx = -owner->GetScrollX();
  const int dy = -owner->GetScrollY() + CDpiScale::ScaleYStep(46);
  const RECT bar = FilterPropertyMoved(m_rcBar, dx, dy);
  RECT area{}, client{}, visible{};
  owner->GetVisibleArea(area);
  owner->GetClientRect(client);
  IntersectRect(&visible, &area, &client);
  IntersectRect(&visible, &visible, &bar);
  if (IsRectEmpty(&visible))
    return;
  // Copied before the widening below, so that the text is placed by what is really in view.
  const RECT shown = visible;  // the part of the bar in view

  const int radius = CDpiScale::ScaleXStep(3);
  const int barWidth = bar.right - bar.left;
  if (barWidth > 2 * radius) {
    // Keep the rounded corners of a partly hidden bar out of view.
    if (visible.left > bar.left)
      visible.left -= radius;
    if (visible.right < bar.right)
      visible.right += radius;
  }

  const int width = visible.right - visible.left;
  const int height = bar.bottom - bar.top;
  CDC memory;
  if (width <= 0 || height <= 0 || !memory.CreateCompatibleDC(dc))
    return;
  CBitmap bitmap;
  if (!bitmap.CreateCompatibleBitmap(dc, width, height))
    return;
  CBitmap* oldBitmap = memory.SelectObject(&bitmap);
  // Moves view coordinates into the bitmap. If the bar starts at 20 and the visible part, after
  // widening, at 97, the bar lands at -77 and its hidden piece falls outside the bitmap.
  const int ox = -visible.left;
  const int oy = -bar.top;
  const RECT whole{0, 0, width, height};
  // Rounded corners leave pixels uncovered, so the row's background colour goes in first.
  memory.FillSolidRect(&whole, GetSkinColor123());

  const RECT local = FilterPropertyMoved(bar, ox, oy);
  const COLORREF barColour = m_bSelected ? kFilterBarSelected : kFilterBarPlain;
  // Below twice the radius there is no room for two corners side by side, so the bar becomes a
  // plain rectangle.
  if (barWidth < 2 * radius)
    memory.FillSolidRect(&local, barColour);
  else
    FilterPropertyFillRoundedRect(&memory, local, radius, barColour);

  // The left edge comes from the part in view, so the name stays readable when the bar's start is
  // scrolled away. Top and bottom come from the whole bar, which keeps the name centred when the
  // bar is cut off vertically.
  RECT text = FilterPropertyMoved(shown, ox, oy);
  text.top = local.top;
  text.bottom = local.bottom;
  InflateRect(&text, -CDpiScale::ScaleXStep(24), -CDpiScale::ScaleYStep(1));
  CFont* oldFont = m_pFont != nullptr ? memory.SelectObject(m_pFont) : nullptr;
  memory.SetBkMode(TRANSPARENT);
  memory.SetTextColor(m_bSelected ? kFilterTextSelected : kFilterTextPlain);
  CString name = GetName();
  // DT_NOPREFIX keeps the ampersand in a name such as "Black & White" from being taken as an
  // underline mark.
  memory.DrawText(name, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  if (oldFont != nullptr)
    memory.SelectObject(oldFont);

  // A bar narrower than a single grip gets no grip lines.
  if (barWidth >= CDpiScale::ScaleXStep(16)) {
    const COLORREF gripColour = m_bSelected ? kFilterGripSelected : kFilterGripPlain;
    const RECT grips[2] = {FilterPropertyMoved(m_rcLeftGrip, dx, dy), FilterPropertyMoved(m_rcRightGrip, dx, dy)};
    for (int i = 0; i < 2; ++i) {
      RECT part{};
      if (!IntersectRect(&part, &grips[i], &visible))
        continue;
      FilterPropertyGripLines(&memory, FilterPropertyMoved(part, ox, oy), i == 0, gripColour);
    }
  }

  // The target's origin stands for the top left corner of paint, hence the subtraction.
  dc->BitBlt(visible.left - paint.left, bar.top - paint.top, width, height, &memory, 0, 0, SRCCOPY);
  // The bitmap is destroyed before the memory context, so it must be deselected here for GDI to
  // delete it.
  memory.SelectObject(oldBitmap);
}

// A missing or null member gives the fallback quietly, a value that is no finite number also
// clears ok, and a fraction or a number out of range gives the fallback with ok kept. With range 0
// to 100 and fallback 50, 120 reads as 50 with ok kept, while the string "12" reads as 50 with ok
// cleared.
int32_t CFilterProperty::ReadJsonInt(const Json::Value& object, const char* key, int32_t min, int32_t max,
                                     int32_t fallback, bool& ok) {
  const Json::Value& value = object[key];
  if (value.isNull())
    return fallback;
  // The kind is tested first because asDouble throws on a string.
  if (!value.isNumeric() || !std::isfinite(value.asDouble())) {
    ok = false;
    return fallback;
  }
  // Comparing as double catches numbers too large for 32 bits before the cast.
  const double number = value.asDouble();
  if (number < min || number > max || !value.isIntegral())
    return fallback;
  return static_cast<int32_t>(number);
}

// Follows ReadJsonInt with a lower bound of 0, except that a number that is not finite gives the
// fallback without clearing ok.
uint32_t CFilterProperty::ReadJsonUInt(const Json::Value& object, const char* key, uint32_t max, uint32_t fallback,
                                       bool& ok) {
  const Json::Value& value = object[key];
  if (value.isNull())
    return fallback;
  if (!value.isNumeric()) {
    ok = false;
    return fallback;
  }
  const double number = value.asDouble();
  if (!value.isIntegral() || number < 0 || number > max)
    return fallback;
  return static_cast<uint32_t>(number);
}

float CFilterProperty::ReadJsonFloat(const Json::Value& object, const char* key, float min, float max, float fallback,
                                     bool& ok) {
  const Json::Value& value = object[key];
  if (value.isNull())
    return fallback;
  if (!value.isNumeric()) {
    ok = false;
    return fallback;
  }
  const double number = value.asDouble();
  if (!std::isfinite(number))
    return fallback;
  // Narrowed before the range test, because the limits are floats. A saved 0.7 is slightly above
  // 0.7f as a double, but equals it once narrowed and so passes a maximum of 0.7f.
  const float narrow = static_cast<float>(number);
  return narrow < min || narrow > max ? fallback : narrow;
}

// Callers take an empty handle to mean an unknown kind. A new filter needs a case here, and also a
// new upper bound if its id is above FilterIdWhiteBalance.
CRefHandle<CFilterProperty> CreateFilterProperty(int index) {
  // Testing the range first keeps a huge index from overflowing the sum in the switch.
  if (index < 0 || index > FilterIdWhiteBalance - FilterIndexBase)
    return CRefHandle<CFilterProperty>();
  switch (index + FilterIndexBase) {
    case FilterIdBlackWhite: return CRefHandle<CFilterProperty>(new CFilterPropertyBlackWhite());
    case FilterIdExposure: return CRefHandle<CFilterProperty>(new CFilterPropertyExposure());
    case FilterIdRGB: return CRefHandle<CFilterProperty>(new CFilterPropertyRGB());
    case FilterIdPhotoEffect: return CRefHandle<CFilterProperty>(new CFilterPropertyPhotoEffect());
    case FilterIdBlur: return CRefHandle<CFilterProperty>(new CFilterPropertyBlur());
    case FilterIdLCE: return CRefHandle<CFilterProperty>(new CFilterPropertyLCE());
    case FilterIdSharpen: return CRefHandle<CFilterProperty>(new CFilterPropertySharpen());
    case FilterIdVibrance: return CRefHandle<CFilterProperty>(new CFilterPropertyVibrance());
    case FilterIdVignette: return CRefHandle<CFilterProperty>(new CFilterPropertyVignette());
    case FilterIdWhiteBalance: return CRefHandle<CFilterProperty>(new CFilterPropertyWhiteBalance());
    default: return CRefHandle<CFilterProperty>();
  }
}
