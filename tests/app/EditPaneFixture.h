// The running editor with a project of engine-made clips on the edit pane's track viewer, and
// the gestures a person makes on it through the test driver.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "EditWnd.h"
#include "EngineMediaWriter.h"
#include "TTrack.h"
#include "Timeline.h"
#include "TrackViewer.h"
#include "UndoManager.h"
#include "support/DisplayedPixel.h"

inline bool Near(DWORD pixel, COLORREF colour, int tolerance = 8) {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return std::abs(r - GetRValue(colour)) <= tolerance && std::abs(g - GetGValue(colour)) <= tolerance &&
         std::abs(b - GetBValue(colour)) <= tolerance;
}

class EditPane : public AppFixture {
 protected:
  void StartWithClips(int count = 2) {
    ASSERT_TRUE(Start());
    std::vector<CString> files;
    for (int i = 0; i < count; ++i) {
      const std::string name = "clip" + std::to_string(i) + ".mp4";
      const int grey = 60 + 100 * i;
      ASSERT_TRUE(testmedia::WriteVideo(Path(name.c_str()), 64, 48, 90, [grey](int, uint8_t* bgra, int w, int h) {
        std::memset(bgra, grey, size_t(w) * size_t(h) * 4);
      }));
      files.push_back(WidePath(name.c_str()));
    }
    ASSERT_TRUE(m_app->ImportMediaFiles(files, 0, FALSE));
    Document()->InsertDroppedFiles(files, POINT{0, 100000});
    PumpApp();
    CTimeline::GetInstance()->SetZoomLevel(40);  // a clip of 3 s some hundred pixels wide
    PumpApp();
    CUndoManager::GetInstance()->ClearRedo();
    m_undoBase = CUndoManager::GetInstance()->GetUndoCount();
    Viewer()->RelayoutDocument();
    Viewer()->Redraw(RECT{0, 0, 0, 0});
  }
  CEditWnd* Pane() const { return dynamic_cast<CEditWnd*>(Frame()->GetEditWnd()); }
  CTrackViewer* Viewer() const { return Pane() ? Pane()->GetTrackViewer() : nullptr; }
  CTTrack* ClipTrack() const { return Document()->GetTrack(Document()->GetChildCount() - 1); }
  CTElement* Clip(int i) const { return ClipTrack()->GetChild(i).Get(); }
  // A client point of the viewer in screen coordinates.
  CPoint Screen(POINT client) const {
    CPoint p(client);
    Viewer()->ClientToScreen(&p);
    return p;
  }
  POINT ClientOf(const CTElement* element, int dx, int dy = 0) const {
    const RECT r = element->GetClientRect();
    return POINT{(dx >= 0 ? r.left : r.right) + dx, (r.top + r.bottom) / 2 + dy};
  }
  void Drag(POINT from, POINT to, bool control = false) {
    if (control) CUserTestDriver::KeyDown(VK_CONTROL);
    const CPoint a = Screen(from), b = Screen(to);
    CUserTestDriver::MouseDown(a.x, a.y);
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::MouseMove((a.x + b.x) / 2, (a.y + b.y) / 2);
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::MouseMove(b.x, b.y);
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::MouseUp(b.x, b.y);
    CUserTestDriver::PumpUntilIdle();
    if (control) CUserTestDriver::KeyUp(VK_CONTROL);
  }
  int UndoSteps() const { return CUndoManager::GetInstance()->GetUndoCount() - m_undoBase; }
  // The viewer's pixel, as the X server shows it too when there is a display.
  DWORD Pixel(int x, int y) const { return DisplayedPixel(Viewer()->m_hWnd, x, y); }

  int m_undoBase = 0;
};

