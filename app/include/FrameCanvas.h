// IFrameCanvas: what the main frame's commands ask of the canvas window (zoom, tool mode,
// repaint). The canvas registers itself with CMontrixFrame::SetCanvasCommands; without one the
// commands change only the settings and the title bar.
#pragma once

#include "WinDef.h"

class IFrameCanvas {
 public:
  virtual ~IFrameCanvas() = default;
  // Recomputes the zoom from the display settings (and redraws when asked).
  virtual void UpdateZoom(BOOL redraw) = 0;
  // The zoom ratio in use (1.0 = 100 %).
  virtual double GetZoom() const = 0;
  virtual void OnDisplaySettingsChanged() = 0;
  virtual void InvalidateAll() = 0;
  // 0 the Edit tool, 1 the Pan tool.
  virtual void SetToolMode(int mode) = 0;
};
