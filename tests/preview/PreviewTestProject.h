// The project and the canvas window as the playback controller's tests give them: a playhead and
// play range, the display area, children described by hand, and a view that counts what it was
// asked to do and lets a test wait for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "PreviewProject.h"

class CPreviewTestProject : public IPreviewProject {
 public:
  // Guards the playhead, the range, the area and the children where the methods read them. The two
  // media maps are read without it, so they must be filled before the controller uses the project.
  std::mutex lock;
  CTimeStamp playhead{0, 0, 30};
  CTimeStamp rangeStart{0, 0, 30};
  CTimeStamp rangeEnd{0, 0, 30};
  MXLayerSize area{1920, 1080};
  std::vector<CPreviewChildDesc> children;
  std::map<int, CString> mediaPaths;  // media id -> file
  std::map<int, int32_t> mediaTypes;

  void SetPlayhead(const CTimeStamp& t) {
    std::lock_guard<std::mutex> g(lock);
    playhead = t;
  }

  CString GetMediaFilePath(int id) override {
    auto it = mediaPaths.find(id);
    return it == mediaPaths.end() ? CString() : it->second;
  }
  int32_t GetMediaType(int id) override {
    auto it = mediaTypes.find(id);
    return it == mediaTypes.end() ? 0 : it->second;
  }
  int32_t GetMediaRotation(int) override { return 0; }
  CTimeStamp GetPlayheadTime() override {
    std::lock_guard<std::mutex> g(lock);
    return playhead;
  }
  bool IsCaptionShownAt(int, const CTimeStamp&) override { return false; }
  void UpdateImageRotation(int, float, float) override {}
  void UpdateImageTransform(int, const MXLayerMatrix&, const MXLayerMatrix&) override {}
  // Both ends are copied under one lock, so the caller gets a matching pair.
  void GetPlayRange(CTimeStamp& start, CTimeStamp& end) override {
    std::lock_guard<std::mutex> g(lock);
    start = rangeStart;
    end = rangeEnd;
  }
  MXLayerSize GetDisplayArea() override {
    std::lock_guard<std::mutex> g(lock);
    return area;
  }
  void CollectPreviewChildren(std::vector<CPreviewChildDesc>& out) override {
    std::lock_guard<std::mutex> g(lock);
    // Assignment replaces whatever the caller's vector held, and the caller gets a copy of its
    // own.
    out = children;
  }
};

class CPreviewTestView : public IPreviewView {
 public:
  // Guards the counters and is the mutex that WaitFor waits on. The move tool, the alignees and
  // the targeted layers are kept without it.
  std::mutex lock;
  std::condition_variable changed;
  int invalidations = 0;
  int erasingInvalidations = 0;
  int drawLayersOff = 0;
  bool moveTool = false;
  int toolResets = 0;
  std::vector<CRefHandle<CMXLayer>> alignees;
  std::vector<LayerId> targeted;
  float viewScale = 1.0f;

  // Waits (generously) until the condition holds; false when it never did.
  bool WaitFor(const std::function<bool()>& condition) {
    // The condition runs with the lock held, so it must read the fields directly. Calling
    // Invalidations() in it would lock the same mutex twice on one thread.
    std::unique_lock<std::mutex> g(lock);
    // On a timeout this returns the condition's value at that moment, so one that has just become
    // true still counts.
    return changed.wait_for(g, std::chrono::seconds(20), condition);
  }
  int Invalidations() {
    std::lock_guard<std::mutex> g(lock);
    return invalidations;
  }

  void InvalidateView(bool erase) override {
    {
      std::lock_guard<std::mutex> g(lock);
      ++invalidations;
      if (erase) ++erasingInvalidations;
    }
    // Sent after the lock is released, so that a woken thread can take it at once. It is the only
    // notification: a wait for another field sees the change at the next invalidation or at the
    // timeout.
    changed.notify_all();
  }
  void SetEditingAllowed(bool) override {}
  void SetDrawLayers(bool draw) override {
    std::lock_guard<std::mutex> g(lock);
    if (!draw) ++drawLayersOff;
  }
  bool HasMoveTool() override { return moveTool; }
  // The reset is only counted, and moveTool keeps its value.
  void ResetMoveTool() override { ++toolResets; }
  void SetMoveTool(bool enable) override { moveTool = enable; }
  void TargetLayer(LayerId id) override { targeted.push_back(id); }
  void SetAlignees(const std::vector<CRefHandle<CMXLayer>>& layers) override { alignees = layers; }
  // Scales about the origin without an offset: with a scale of 2, (10, 5) becomes (20, 10).
  MXLayerPoint DisplayToView(const MXLayerPoint& p) override { return MXLayerPoint{p.x * viewScale, p.y * viewScale}; }
};
