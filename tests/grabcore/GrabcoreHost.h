// A host of the recording library as the recorder is one: it loads "Grabcore.dll" by name
// through the module loader, binds the exports by name and fills a real settings block. A
// counting encoder stands in for the engine's where the frames themselves are checked.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Grabcore.h"
#include "KernelClock.h"
#include "TestClock.h"
#include "Utf.h"
#include "WinUser.h"

// Records every frame written to it (its pixels and time); never deletes itself.
class CCountingEncoder final : public QELVE::QELVEEncoder {
 public:
  struct Frame {
    double time = 0;
    int width = 0, height = 0;
    std::vector<BYTE> pixels;  // B, G, R, X rows top-down
    DWORD At(int x, int y) const {
      DWORD p;
      std::memcpy(&p, pixels.data() + ((size_t)y * width + x) * 4, 4);
      return p & 0xFFFFFF;
    }
  };
  long AddRef() override { return ++m_refs; }
  long Release() override { return --m_refs; }
  bool Open(QELVE::QELVEEncoderOption*) override {
    ++m_opens;
    if (m_onOpen) m_onOpen();
    return m_accept;
  }
  bool WriteSample(int stream, QELVE::QELVEMediaSample* sample) override {
    if (FrameCount() >= m_refuseAfter) return false;  // the disk is full, say
    Frame f;
    f.time = sample->GetTime();
    f.width = sample->GetWidth();
    f.height = sample->GetHeight();
    int length = 0;
    BYTE* data = sample->GetData(&length);
    f.pixels.assign(data, data + length);
    size_t count;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      EXPECT_EQ(stream, 0);
      m_frames.push_back(std::move(f));
      count = m_frames.size();
    }
    m_changed.notify_all();
    if (m_onWrite) m_onWrite(count);
    return true;
  }
  bool Finish() override {
    ++m_finishes;
    return true;
  }
  size_t FrameCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_frames.size();
  }
  std::vector<Frame> Frames() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_frames;
  }
  std::atomic<long> m_refs{1};
  std::atomic<int> m_opens{0};
  std::atomic<int> m_finishes{0};
  bool m_accept = true;
  size_t m_refuseAfter = SIZE_MAX;  // frames taken before every further one is refused
  std::function<void()> m_onOpen;  // on the record thread, while the state is still idle
  std::function<void(size_t frames)> m_onWrite;  // on the record thread, after each frame

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Frame> m_frames;
};

class CGrabcoreHost {
 public:
  CGrabcoreHost() {
    m_module = LoadLibraryW(u"Grabcore.dll");
    if (!m_module) return;
    auto bind = [this](const char* name) { return reinterpret_cast<void*>(GetProcAddress(m_module, name)); };
    Init = reinterpret_cast<PFN_InitVideoRecorder>(bind("InitVideoRecorder"));
    Start = reinterpret_cast<PFN_GrabcoreCall>(bind("StartVideoRecorder"));
    Pause = reinterpret_cast<PFN_GrabcoreCall>(bind("PauseVideoRecorder"));
    Stop = reinterpret_cast<PFN_GrabcoreCall>(bind("StopVideoRecorder"));
    Wait = reinterpret_cast<PFN_GrabcoreCall>(bind("WaitVideoStopEventEnd"));
    Merge = reinterpret_cast<PFN_GrabcoreCall>(bind("MergeVideoAndAudio"));
    Free = reinterpret_cast<PFN_GrabcoreCall>(bind("FreeVideoRecorder"));
    GetList = reinterpret_cast<PFN_GetCompressorList>(bind("GetCompressorList"));
    SetProgress = reinterpret_cast<PFN_SetProgressHwnd>(bind("SetProgressHwnd"));
    InitializeCriticalSection(&video.m_cs);
    settings.m_pVideoParams = &video;
    settings.m_pAudioParams = &audio;
    settings.m_bUseEncoder = 1;
    char folder[] = "/tmp/grabcore-test-XXXXXX";
    if (mkdtemp(folder)) m_folder = folder;
    settings.m_strTempFolder = CString(Utf8ToUtf16(m_folder).c_str());
  }
  ~CGrabcoreHost() {
    Unload();
    DeleteCriticalSection(&video.m_cs);
    if (!m_folder.empty()) std::system(("rm -rf '" + m_folder + "'").c_str());
  }
  bool Loaded() const {
    return m_module && Init && Start && Pause && Stop && Wait && Merge && Free && GetList && SetProgress;
  }
  void Unload() {
    if (m_module) FreeLibrary(m_module);
    m_module = nullptr;
  }

  // A region of the screen at the frame rate, through the encoder given.
  void Region(int x, int y, int width, int height, int fps) {
    video.m_nX = x;
    video.m_nY = y;
    video.m_nWidth = width;
    video.m_nHeight = height;
    video.m_nFrameRate = fps;
  }
  std::string Folder() const { return m_folder; }
  std::string TempVideo() const { return Utf16ToUtf8(video.m_strTempVideo.GetString()); }

  // Moves the test clock to the record thread's next wake-up and waits until it waits again, so
  // that whatever that wake-up does is done when this returns.
  static bool Step() { return CTestClock::AdvanceToNextWait() && KernelClockNextTimedWait(10000) != 0; }
  // Steps until `done` holds, checked whenever the record thread waits on the clock.
  template <class F>
  static bool StepUntil(F done, int limit = 100000) {
    KernelClockNextTimedWait(10000);
    for (int i = 0; i < limit && !done(); ++i)
      if (!Step()) return done();
    return done();
  }
  // Moves the clock to each timed wait as it comes until `done` holds, also when the record
  // thread ends meanwhile (which Step would wait for in real time); false after `limit` waits.
  template <class F>
  static bool RunUntil(F done, int limit = 100000) {
    for (int i = 0; i < limit && !done(); ++i) {
      ULONGLONG due = KernelClockNextTimedWait(5);
      if (due) KernelClockAdvanceTo(due);
    }
    return done();
  }
  // Stops the recording and moves the clock until the record thread has ended; returns the
  // clock's advance in milliseconds.
  ULONGLONG StopAndWait() {
    ULONGLONG began = GetTickCount64();
    Stop();
    std::atomic<bool> ended{false};
    std::thread waiter([&] {
      Wait();
      ended = true;
    });
    while (!ended) {
      ULONGLONG due = KernelClockNextTimedWait(5);
      if (due) KernelClockAdvanceTo(due);
    }
    waiter.join();
    return GetTickCount64() - began;
  }

  PFN_InitVideoRecorder Init = nullptr;
  PFN_GrabcoreCall Start = nullptr, Pause = nullptr, Stop = nullptr, Wait = nullptr, Merge = nullptr, Free = nullptr;
  PFN_GetCompressorList GetList = nullptr;
  PFN_SetProgressHwnd SetProgress = nullptr;
  RecorderSettings settings;
  VideoParams video;
  AudioParams audio;

 private:
  HMODULE m_module = nullptr;
  std::string m_folder;
};
