// CTTrackTitle: the header at the left of a track's row: name, enable and lock buttons, and the
// strips at its top and bottom edges where the row height is dragged. Rectangles are in timeline
// coordinates without vertical scrolling.
#pragma once

#include "AfxString.h"
#include "afxwin.h"

class CTTrack;
struct CTrackLook;

class CTTrackTitle {
 public:
  explicit CTTrackTitle(CTTrack* track) : m_pTrack(track) {}
  virtual ~CTTrackTitle() = default;

  void Layout(const RECT& row);
  // Paints into a client-coordinate dc, every rectangle moved up by scrollY.
  void Draw(CDC* dc, int scrollY, int32_t isVirtual, const CString& name);

  RECT m_rcHeader{0, 0, 0, 0};
  RECT m_rcName{0, 0, 0, 0};
  RECT m_rcLock{0, 0, 0, 0};
  RECT m_rcEnable{0, 0, 0, 0};
  RECT m_rcTopStrip{0, 0, 0, 0};
  RECT m_rcBottomStrip{0, 0, 0, 0};

 private:
  const CTrackLook& Look() const;

  CTTrack* m_pTrack;
};
