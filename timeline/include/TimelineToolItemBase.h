// CTimelineToolItemBase: a handle on the ruler (the playhead or a time-selection handle): its time,
// its absolute and client x, its icon rectangle (client coordinates) and its grabbed state. The
// x positions follow from the time through the current zoom step and the host's scroll offset.
// UI thread only.
#pragma once

#include "AfxString.h"
#include "TimeStamp.h"
#include "afxwin.h"

class ITimelineHost;
struct SKINIMAGE;

class CTimelineToolItemBase {
 public:
  virtual ~CTimelineToolItemBase() = default;
  CTimelineToolItemBase(const CTimelineToolItemBase&) = delete;
  CTimelineToolItemBase& operator=(const CTimelineToolItemBase&) = delete;

  virtual void SetTime(const CTimeStamp& time);
  // Sets the handle from a client x (the absolute x is not below 0); the time follows.
  virtual void SetPosition(int32_t clientX);
  virtual void UpdatePosition();
  virtual BOOL HitTest(POINT pt) = 0;
  // dc's origin is the top-left corner of the update rectangle (client coordinates).
  virtual void Draw(CDC* dc, const RECT& update) = 0;
  virtual void LayoutIcon() = 0;
  // The tooltip window belongs to the application; without one nothing is shown.
  virtual void ShowToolTip(const RECT& screenView, const CTimeStamp& duration, BOOL moveOnly);
  virtual CString& GetToolTipText(CString& out, const CTimeStamp& duration) = 0;

  void GetTime(CTimeStamp& out) const { out = m_time; }
  CTimeStamp GetTime() const { return m_time; }
  void GetRect(RECT& out) const { out = m_iconRect; }
  void SetShowToolTip(BOOL show) { m_bGrabbed = show; }
  BOOL GetShowToolTip() const { return m_bGrabbed; }
  int32_t GetGrabOffset() const { return m_nGrabOffset; }
  int32_t GetAbsoluteX() const { return m_nAbsX; }
  int32_t GetX() const { return m_nX; }
  // The area a repaint of this handle needs: its icon and its line down to the visible bottom.
  RECT GetPaintArea() const;

 protected:
  CTimelineToolItemBase(ITimelineHost* host, SKINIMAGE* icon) : m_pHost(host), m_pIcon(icon) {}
  int ScrollX() const;
  SIZE IconSize() const;
  // The line at x in colour, and the icon over it.
  void DrawHandle(CDC* dc, const RECT& update, COLORREF colour);

  ITimelineHost* m_pHost;
  SKINIMAGE* m_pIcon;
  RECT m_iconRect{0, 0, 0, 0};
  int32_t m_nAbsX = 0;
  int32_t m_nX = 0;
  CTimeStamp m_time;
  BOOL m_bGrabbed = FALSE;
  int32_t m_nGrabOffset = 0;
};
