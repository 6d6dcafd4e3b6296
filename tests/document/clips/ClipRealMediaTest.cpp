// A video clip made from a real small file with sound, written by the engine.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ClipTestSupport.h"
#include "EngineMediaWriter.h"
#include "QelVideoEngine.h"

namespace {

// A temporary folder of this run, removed at exit.
struct CClipMediaFolder {
  CClipMediaFolder() {
    char pattern[] = "/tmp/orvane-clips-XXXXXX";
    if (const char* made = mkdtemp(pattern)) path = made;
  }
  ~CClipMediaFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

std::string ClipMediaFolder() {
  static CClipMediaFolder folder;
  return folder.path;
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
