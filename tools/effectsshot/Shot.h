// The drawing context of orvane-effectsshot and the frames it takes: a transition's frame
// between the context's two sides (a going out, b coming in), composed the way the preview
// composes them, and the reading and saving of drawn pictures.
#pragma once

#include <atlimage.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "D2DTransition.h"
#include "Direct2DContextWrapper.h"

struct ShotContext {
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID2D1DeviceContext> dc;
  CComPtr<ID2D1Bitmap1> a, b;  // the sides, w x h
  UINT32 w = 0, h = 0;

  // A device context of the program's own Direct2D manager; false when there is none.
  bool Open();
  CComPtr<ID2D1Bitmap1> Bitmap(UINT32 width, UINT32 height, const void* data, D2D1_BITMAP_OPTIONS options);
  D2D1_RECT_F Whole() const { return D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)}; }
};

typedef std::function<std::shared_ptr<CD2DTransition>()> ShotMaker;

// The thirteen transition renderers by their library names, in type-id order.
const std::vector<std::pair<const char*, ShotMaker>>& ShotTransitions();
// Draws the frame of a transition at progress p (the context's target is set).
void ShotFrame(ShotContext& c, const std::string& name, const ShotMaker& make, float p);
// Draws the part `rect` of an image where it lies.
void ShotDraw(ShotContext& c, ID2D1Image* image, D2D1_RECT_F rect);
// A new opaque picture drawn by `paint`; null when drawing failed.
CComPtr<ID2D1Bitmap1> ShotPaint(ShotContext& c, UINT32 w, UINT32 h, const std::function<void()>& paint);
// The pixels of a drawn picture, top row first, B, G, R, A premultiplied; false when unreadable.
bool ShotRead(ShotContext& c, ID2D1Bitmap1* picture, std::vector<uint8_t>& pixels);
// Saves pixels (top row first) as a PNG file.
bool ShotSavePixels(const std::vector<uint8_t>& pixels, UINT32 w, UINT32 h, const std::string& path);
bool ShotSave(ShotContext& c, ID2D1Bitmap1* target, const std::string& path);
