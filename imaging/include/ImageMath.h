// Geometry and numeric helpers shared by the filters, the develop pipeline and the canvas.
#pragma once

#include <vector>

#include "DibTypes.h"

struct POINTF {
  float x;
  float y;
};

float GetAngleF(POINTF a, POINTF b);
double GetAngle(POINT a, POINT b);
float GetDistanceF(POINTF a, POINTF b);
POINTF GetMidpointF(POINTF a, POINTF b);
float LerpF(float a, float b, float t);
RECT* GetQuadBounds(RECT* out, POINT a, POINT b, POINT c, POINT d);
bool IsPointNearRect(POINT point, const RECT& rect, int radius);
// Note the argument order left, right, top, bottom.
void IntersectRectBounds(RECT* rect, LONG left, LONG right, LONG top, LONG bottom);
void ScalePoint(POINT* point, double sx, double sy);
void ScaleRect(RECT* rect, double sx, double sy);
// Inserts points so that no two neighbours are more than sqrt(2) apart.
void DensifyPolyline(std::vector<POINT>& points);
// Pulls clipped channels toward `target`: k channels at or beyond a limit blend every channel by
// k / 3 toward the target.
void SoftClipRGB(int& c1, int& c2, int& c3, int target, int lowerLimit, int upperLimit);
void FillGaussianCurve(float centre, float offset, float amplitude, float sigma, float* values, int count);
// Processor features by index 0..12 (MMX, SSE, SSE2, SSE3, SSSE3, SSE4.1, SSE4.2, SSE4a, AVX,
// XOP, FMA, FMA4, long mode).
bool HasCPUFeature(int feature);

// The detail mask's region of interest (top-down) and its mapping onto a processing region.
class CMaskRect {
 public:
  RECT m_rect{0, 0, 0, 0};
  void MapMaskROI(const RECT& region, RECT* regionOut, const RECT& reference, SIZE sizeA, SIZE sizeB, int imageWidth,
                  SIZE maskSize, bool clamp, int baseHeight, int* heightOut, int baseWidth, int* xOffset,
                  int* bottomOffset, int* widthOut, int* maskRow, int* maskColumn, double* scale) const;
};

// A screen device context with a small font selected, kept as a member by some filters.
class CScreenFontDC {
 public:
  CScreenFontDC(int first, int second);
  ~CScreenFontDC();
  CScreenFontDC(const CScreenFontDC&) = delete;
  CScreenFontDC& operator=(const CScreenFontDC&) = delete;
  void Reset() { m_counter = 0; }
  HDC GetDC() const { return m_dc; }
  int GetCounter() const { return m_counter; }

 private:
  HDC m_dc = nullptr;
  // Kept as the font's construction parameters; nothing reads them back yet.
  [[maybe_unused]] int m_first;
  [[maybe_unused]] int m_second;
  [[maybe_unused]] int m_third = 30;
  [[maybe_unused]] int m_fourth = 10;
  int m_counter = 0;
  HFONT m_font = nullptr;
};
