// The Video for Windows side: AVI files read back by ffprobe, the merge with a WAV file or the
// move into place with their progress messages, and the compressor list.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "EngineMediaWriter.h"
#include "GrabcoreHost.h"
#include "support/TestPrograms.h"
#include "Vfw.h"

namespace {

// "codec,width,height,frames" of each stream (video first), as ffprobe reads the file.
std::string Probe(const std::string& path) {
  return ProgramOutput({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                 "stream=codec_type,codec_name,width,height,nb_read_frames", "-of", "csv=p=0", path});
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

LRESULT CALLBACK Quiet(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// A window for the progress messages, and the percents it was posted.
class CProgressWindow {
 public:
  CProgressWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = u"GrabcoreProgress";
    RegisterClassW(&wc);
    m_hwnd = CreateWindowExW(0, u"GrabcoreProgress", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~CProgressWindow() { DestroyWindow(m_hwnd); }
  HWND Handle() const { return m_hwnd; }
  // The percents of the messages waiting, read through their lParam.
  std::vector<int> Take() {
    std::vector<int> percents;
    MSG msg;
    while (PeekMessageW(&msg, m_hwnd, WM_RECORD_PROGRESS, WM_RECORD_PROGRESS, PM_REMOVE)) {
      EXPECT_EQ(msg.wParam, 0u);
      percents.push_back(*reinterpret_cast<int*>(msg.lParam));
    }
    return percents;
  }

 private:
  HWND m_hwnd = nullptr;
};

class GrabcoreAvi : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Loaded()); }
  // Records on the AVI path until the clock has moved `span` ms, then stops.
  static void RecordAvi(CGrabcoreHost& host, DWORD handler, int interval, ULONGLONG span) {
    host.settings.m_bUseEncoder = 0;
    host.Region(0, 0, 64, 48, 30);
    host.video.m_dwAviHandler = (int32_t)handler;
    host.video.m_nAviInterval = interval;
    host.video.m_nAviQuality = 7000;
    host.video.m_nAviScale = 1;
    host.video.m_nAviRate = 200;
    host.Init(&host.settings);
    host.Start();
    ULONGLONG began = GetTickCount64();
    ASSERT_TRUE(CGrabcoreHost::StepUntil([&] { return GetTickCount64() - began >= span; }));
    host.StopAndWait();
  }
  CTestClock clock;
  CGrabcoreHost host;
};

TEST_F(GrabcoreAvi, FramesLandAtTheirIndexAndReadBack) {
  struct Case {
    DWORD handler;
    int interval;
    const char* codec;
  } cases[] = {{mmioFOURCC('M', 'J', 'P', 'G'), 2000, "mjpeg"},
               {0, 5, "rawvideo"},
               {mmioFOURCC('F', 'M', 'P', '4'), 5, "mpeg4"}};
  for (const Case& c : cases) {
    CGrabcoreHost h;
    ASSERT_TRUE(h.Loaded());
    RecordAvi(h, c.handler, c.interval, 3ull * (ULONGLONG)c.interval);
    // Four passes: indexes 0, 1, 2, 3 (the 2000 ms interval counts passes, the 5 ms one time).
    EXPECT_EQ(Probe(h.TempVideo()), std::string(c.codec) + ",video,64,48,4\n") << c.codec;
  }
}

TEST_F(GrabcoreAvi, MergeJoinsTheMicrophoneWavWithTheVideo) {
  RecordAvi(host, mmioFOURCC('M', 'J', 'P', 'G'), 5, 30);
  std::string wav = host.Folder() + "/mic.wav";
  ASSERT_TRUE(testmedia::WriteToneWav(wav, 0.5, 440, 0.5));
  std::string output = host.Folder() + "/out.avi";
  host.settings.m_bRecordAudio = 1;
  host.audio.m_bMicrophone = 1;
  host.audio.m_nInterleave = 100;
  host.audio.m_bInterleave = 1;
  host.audio.m_strMicrophoneFile = CString(Utf8ToUtf16(wav).c_str());
  host.settings.m_strOutputPath = CString(Utf8ToUtf16(output).c_str());
  CProgressWindow progress;
  host.SetProgress(progress.Handle());
  EXPECT_EQ(host.Merge(), kGrabcoreSuccess);
  std::string probe = Probe(output);
  EXPECT_EQ(probe.substr(0, probe.find('\n') + 1), "mjpeg,video,64,48,7\n");
  EXPECT_EQ(probe.substr(probe.find('\n') + 1, 16), "pcm_s16le,audio,") << probe;
  std::vector<int> percents = progress.Take();
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);  // every message reads the latest value
  host.Free();
}

TEST_F(GrabcoreAvi, WithoutAudioTheVideoMovesAndAnEmptyOneReportsAllDone) {
  host.Region(0, 0, 64, 48, 30);
  host.Init(&host.settings);
  std::string temp = host.TempVideo();
  // Another file system, so that the move copies and reports its progress.
  char folder[] = "/dev/shm/grabcore-out-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  std::string output = std::string(folder) + "/out.mp4";
  struct stat a {}, b {};
  bool copies = stat(host.Folder().c_str(), &a) == 0 && stat(folder, &b) == 0 && a.st_dev != b.st_dev;
  CProgressWindow progress;
  host.SetProgress(progress.Handle());
  host.settings.m_strOutputPath = CString(Utf8ToUtf16(output).c_str());
  EXPECT_EQ(host.Merge(), kGrabcoreMergeFailed);  // nothing recorded yet: nothing to move
  EXPECT_TRUE(progress.Take().empty());
  std::ofstream(temp).close();  // an empty video
  // Recorded sound that cannot be joined fails the merge: the video is not moved without it.
  host.settings.m_bRecordAudio = 1;
  host.audio.m_bMicrophone = 1;
  host.audio.m_strMicrophoneFile = u"/nonexistent/mic.wav";
  EXPECT_EQ(host.Merge(), kGrabcoreMergeFailed);
  EXPECT_FALSE(Exists(output));
  EXPECT_TRUE(Exists(temp));
  host.settings.m_bRecordAudio = 0;
  EXPECT_EQ(host.Merge(), kGrabcoreSuccess);
  EXPECT_TRUE(Exists(output));
  EXPECT_FALSE(Exists(temp));
  if (copies) {
    EXPECT_EQ(progress.Take(), std::vector<int>{100});
  }
  std::remove(output.c_str());
  rmdir(folder);
}

LRESULT CALLBACK TestCompressor(DWORD_PTR, HDRVR, UINT msg, LPARAM lp1, LPARAM lp2) {
  switch (msg) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_CLOSE: return 1;
    case DRV_OPEN: return 7;
    case ICM_COMPRESS_QUERY: return ICERR_OK;
    case ICM_GETINFO: {
      auto* info = reinterpret_cast<ICINFO*>(lp1);
      if ((DWORD)lp2 < sizeof(ICINFO)) return 0;
      const char16_t name[] = u"Test codec";
      std::copy(std::begin(name), std::end(name), info->szDescription);
      return sizeof(ICINFO);
    }
    default: return ICERR_UNSUPPORTED;
  }
}

TEST_F(GrabcoreAvi, TheCompressorListHoldsWhatTakesTheFrameAndAtMostThirty) {
  auto list = [&](int width) {
    CGrabcoreHost h;
    EXPECT_TRUE(h.Loaded());
    h.settings.m_bUseEncoder = 0;
    h.Region(0, 0, width, 48, 30);
    h.Init(&h.settings);
    auto result = std::make_unique<CompressorList>();
    for (uint32_t& f : result->fccHandler) f = 0xEEEEEEEE;  // the caller's, left where unused
    EXPECT_EQ(h.GetList(result.get()), 1);
    h.Free();
    return result;
  };
  auto even = list(64);
  EXPECT_EQ(even->fccHandler[0], mmioFOURCC('M', 'J', 'P', 'G'));
  EXPECT_EQ(even->fccHandler[1], mmioFOURCC('F', 'M', 'P', '4'));
  EXPECT_EQ(even->fccHandler[2], mmioFOURCC('X', 'V', 'I', 'D'));
  EXPECT_EQ(even->fccHandler[3], 0xEEEEEEEEu);
  EXPECT_EQ(CString(even->strDescription[0].Get()), CString(u"Motion JPEG"));
  auto odd = list(63);  // MPEG-4 takes even sizes only
  EXPECT_EQ(odd->fccHandler[0], mmioFOURCC('M', 'J', 'P', 'G'));
  EXPECT_EQ(odd->fccHandler[1], 0xEEEEEEEEu);

  ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, mmioFOURCC('V', 'I', 'F', 'P'), (LPARAM)&TestCompressor, nullptr,
                        ICINSTALL_FUNCTION));
  std::vector<DWORD> installed;
  for (int i = 0; i < 40; ++i) {
    installed.push_back(mmioFOURCC('T', 'C', '0' + i / 10, '0' + i % 10));
    ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, installed.back(), (LPARAM)&TestCompressor, nullptr, ICINSTALL_FUNCTION));
  }
  auto full = list(64);
  EXPECT_EQ(full->fccHandler[2], mmioFOURCC('X', 'V', 'I', 'D'));
  for (int i = 3; i < 30; ++i) {
    EXPECT_EQ(full->fccHandler[i], installed[i - 3]) << i;  // the skipped "VIFP" is not among them
    EXPECT_EQ(CString(full->strDescription[i].Get()), CString(u"Test codec"));
  }
  ICRemove(ICTYPE_VIDEO, mmioFOURCC('V', 'I', 'F', 'P'), 0);
  for (DWORD f : installed) ICRemove(ICTYPE_VIDEO, f, 0);
}

}  // namespace
