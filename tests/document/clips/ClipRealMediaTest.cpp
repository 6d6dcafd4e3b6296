// A video clip made from a real small file with sound, written by the engine.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>

#include "ClipTestSupport.h"
#include "EngineMediaWriter.h"
#include "QelVideoEngine.h"
#include "support/TestTempFolder.h"

namespace {

// A temporary folder of this run, removed at exit.
std::string ClipMediaFolder() {
  static CTestTempFolder folder("orvane-clips");
  return folder.Path();
}

// video.mp4 with a one-second tone, made once per run; empty when the engine could not write it.
const std::string& ClipVideoWithSound() {
  static std::string path = [] {
    const std::string folder = ClipMediaFolder();
    if (folder.empty()) return std::string();
    const std::string video = folder + "/silent.mp4", wav = folder + "/tone.wav", out = folder + "/video.mp4";
    const bool ok = testmedia::WriteVideo(video, 64, 48, 30, testmedia::HalvesPainter(30, 220)) &&
                    testmedia::WriteToneWav(wav, 1.0, 440.0, 0.5) &&
                    testmedia::MuxVideoWithTone(video, wav, folder + "/tone.aac", out);
    return ok ? out : std::string();
  }();
  return path;
}

}  // namespace

TEST_F(ClipTest, VideoWithSoundPlaysItThroughItsEnvelope) {
  ASSERT_FALSE(ClipVideoWithSound().empty());
  CRefHandle<CMediaInfo> item(new CVideoInfo(CString(std::u16string(ClipVideoWithSound().begin(), ClipVideoWithSound().end()).c_str())));
  item->SetMediaId(40);
  ASSERT_TRUE(item->Probe());
  doc->GetMediaInfoManager()->AddItems({item});

  auto* video = static_cast<CTVideo*>(Clip(40, Sec(0), Sec(1), Sec(0), Sec(1)));
  EXPECT_EQ(video->HasAudio(), 1);
  EXPECT_EQ(video->HasEditableAudio(), 1);
  ASSERT_NE(video->GetVolumeLine(), nullptr);
  ASSERT_NE(video->GetAudioMediaInfo(), nullptr);

  QELVE::QELVECell* cell = QELVE::CreateCell();
  video->FillEngineCell(cell);
  EXPECT_EQ(cell->GetCellMedia()->GetMediaType(), 4);
  cell->Release();

  // Separating the sound clears the flag: the engine gets video only and a copy has no envelope.
  video->SetHasAudio(0);
  cell = QELVE::CreateCell();
  video->FillEngineCell(cell);
  EXPECT_EQ(cell->GetCellMedia()->GetMediaType(), 2);
  cell->Release();
  CTElementHandle copy = video->Clone();
  EXPECT_EQ(static_cast<CTVideo*>(copy.Get())->GetVolumeLine(), nullptr);
  EXPECT_EQ(static_cast<CTVideo*>(copy.Get())->HasAudio(), 0);

  // A project entry without "audioEnable" loads muted and without an envelope.
  video->SetHasAudio(1);
  video->ReadAudioJson(Json::Value(Json::objectValue));
  EXPECT_EQ(video->HasAudio(), 0);
  EXPECT_EQ(video->GetVolumeLine(), nullptr);
}

namespace {

const std::string& ClipToneWav() {
  static std::string path = [] {
    const std::string folder = ClipMediaFolder();
    const std::string wav = folder + "/long-tone.wav";
    return !folder.empty() && testmedia::WriteToneWav(wav, 2.0, 440.0, 0.5) ? wav : std::string();
  }();
  return path;
}

CRefHandle<CMediaInfo> ClipProbedTone(int id) {
  CRefHandle<CMediaInfo> item(new CAudioInfo(CString(std::u16string(ClipToneWav().begin(), ClipToneWav().end()).c_str())));
  item->SetMediaId(id);
  return item->Probe() ? item : CRefHandle<CMediaInfo>();
}

}  // namespace

TEST_F(ClipTest, WaveformWorkerFillsTheEnvelopeLevels) {
  ASSERT_FALSE(ClipToneWav().empty());
  CRefHandle<CMediaInfo> item = ClipProbedTone(41);
  ASSERT_TRUE(item);
  doc->GetMediaInfoManager()->AddItems({item});
  auto* audio = static_cast<CTAudio*>(Clip(41, Sec(0), Sec(2), Sec(0), Sec(2)));
  EXPECT_TRUE(audio->HasWaveformThread());  // started when the clip joined the track
  EXPECT_TRUE(audio->StartWaveformThread());  // a second start keeps the running worker

  auto* tone = static_cast<CAudioInfo*>(item.Get());
  tone->DecodeWaveform(nullptr);
  ASSERT_TRUE(tone->IsWaveformDone());
  // The worker ends by itself once it has read the final levels.
  for (int i = 0; i < 3000 && !audio->AreLevelsComplete(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(audio->AreLevelsComplete());
  std::vector<uint32_t> peaks;
  tone->GetPeaks(peaks, 0);
  const std::vector<CAudioLevelSample> levels = audio->GetVolumeLine()->GetLevels();
  ASSERT_EQ(levels.size(), peaks.size());
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.back().sampleIndex, int(levels.size()) - 1);
  for (const CAudioLevelSample& s : levels) {
    EXPECT_GE(s.level, 0);
    EXPECT_LE(s.level, CDpiScale::ScaleY(100));
  }
  audio->StopWaveformThread();  // returns at once for a finished worker
  EXPECT_FALSE(audio->HasWaveformThread());
}

TEST_F(ClipTest, RemovingAClipStopsItsWorker) {
  ASSERT_FALSE(ClipToneWav().empty());
  CRefHandle<CMediaInfo> item = ClipProbedTone(42);
  ASSERT_TRUE(item);
  doc->GetMediaInfoManager()->AddItems({item});
  auto* audio = static_cast<CTAudio*>(Clip(42, Sec(0), Sec(2), Sec(0), Sec(2)));
  ASSERT_TRUE(audio->HasWaveformThread());  // waiting for an analysis that has not started
  Remove(audio);  // the last handle: the clip stops and joins its worker before anything goes
  EXPECT_EQ(doc->CountClips(), 0);
}

TEST_F(ClipTest, DocumentWithoutWaveformLevelsStartsNoWorker) {
  ASSERT_FALSE(ClipToneWav().empty());
  CRefHandle<CMediaInfo> item = ClipProbedTone(42);
  ASSERT_TRUE(item);
  doc->GetMediaInfoManager()->AddItems({item});
  doc->SetWaveformLevelsRead(false);
  auto* audio = static_cast<CTAudio*>(Clip(42, Sec(0), Sec(2), Sec(0), Sec(2)));
  // The clip keeps its envelope (its gain still applies), only its levels are not read.
  ASSERT_NE(audio->GetVolumeLine(), nullptr);
  EXPECT_FALSE(audio->HasWaveformThread());
  EXPECT_FALSE(audio->StartWaveformThread());
  EXPECT_FALSE(audio->HasWaveformThread());
  // Turned back on, the same clip reads them as any other.
  doc->SetWaveformLevelsRead(true);
  EXPECT_TRUE(audio->StartWaveformThread());
  EXPECT_TRUE(audio->HasWaveformThread());
  audio->StopWaveformThread();
  EXPECT_FALSE(audio->HasWaveformThread());
}
