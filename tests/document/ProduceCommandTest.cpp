// orvane-produce, run as a user runs it: a saved project produced from the command line, and the
// messages and exit codes of a missing project, an unreadable one, an output that cannot be
// written and wrong arguments.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "CanvasDimensionSettings.h"
#include "DocumentTestSupport.h"
#include "EngineMediaWriter.h"
#include "ProduceTestSupport.h"
#include "ProjectFile.h"
#include "QelVideoEngine.h"
#include "TestPlugInHost.h"
#include "TransitionConnectionKey.h"
#include "TransitionProperty.h"
#include "support/TestBuild.h"
#include "support/TestJpeg.h"

namespace {

struct CommandRun {
  int status = -1;
  std::string output;
};

// The program's exit status and everything it printed.
// `program` is the orvane-produce to run: the build's own unless a copy elsewhere is named.
CommandRun RunProduceCommand(const std::string& arguments, const std::string& program = std::string()) {
  CommandRun run;
  const std::string command = (program.empty() ? TestProgramDir() + "/orvane-produce" : program) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A dissolve of `length` each side of the cut between two neighbouring clips.
void JoinByDissolves(CTElement* first, CTElement* second, const CTimeStamp& length) {
  for (auto [clip, side] : {std::pair<CTElement*, int>{first, 1}, {second, 0}}) {
    CTransitionHandle t(new CTransitionProperty(clip, MXTransitionFade, side));
    t->SetDuration(length);
    t->SetPreview(0);
    t->SetConnectionKey(new CTransitionConnectionKey(u"dissolve"));
    clip->SetTransition(side, t);
  }
}

}  // namespace

class ProduceCommandTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    char pattern[] = "/tmp/orvane-produce-command-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    m_folder = made;
    // The program's settings (and its plug-in cache) go to the test's own store.
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
  }
  void TearDown() override {
    DocumentTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  // A one-second project of one clip, light on the left and dark on the right, saved beside it.
  std::string WriteProject() {
    const std::string clip = m_folder + "/clip.mp4";
    if (!testmedia::WriteVideo(clip, 320, 240, 30, testmedia::HalvesPainter(200, 40))) return std::string();
    auto d = std::make_unique<CTDocument>(nullptr);
    d->SetMediaInfoManager(new CMediaInfoManager());
    d->InitNew();
    d->GetCanvasSettings()->SetSize(320, 240);
    std::vector<CString> failed;
    d->GetMediaInfoManager()->ImportFiles({ProduceU16(clip)}, failed, 0);
    if (!failed.empty() || d->GetMediaInfoManager()->GetCount(0) != 1) return std::string();
    AddClip(*d, AddTrack(*d), d->GetMediaInfoManager()->GetItemAt(0)->GetMediaId(), Sec(0), Sec(1));
    d->SetEnd(Sec(1));
    const std::string path = m_folder + "/project.mtxpx";
    return WriteProjectFile(*d, ProduceU16(path), 0, 0) ? path : std::string();
  }
  std::string m_folder;
};

TEST_F(ProduceCommandTest, ASavedProjectProducesFromTheCommandLine) {
  const std::string project = WriteProject();
  ASSERT_FALSE(project.empty());
  const std::string out = m_folder + "/out.mp4";
  const CommandRun run = RunProduceCommand("'" + project + "' '" + out + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("100%"), std::string::npos) << "progress on the terminal: " << run.output;

  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  QELVE::QELVEMediaInfo* info = engine->OpenMediaInfo(ProduceU16(out).GetString(), 0);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->GetVideoInfo(), nullptr);
  EXPECT_EQ(info->GetVideoInfo()->GetWidth(), 320) << "the project's display area";
  EXPECT_EQ(info->GetVideoInfo()->GetHeight(), 240);
  EXPECT_NEAR(info->GetDuration(), 1.0, 0.1);
  info->Release();
  // The clip fills the frame: light on the left, dark on the right.
  const CTimeStamp middle(0, 15, 30);
  int format = QELVE::PixelFormatBGRA;
  QELVE::QELVESize size{0, 0};
  QELVE::QELVEMediaSample* sample = nullptr;
  ASSERT_TRUE(engine->GetVideoFrame(ProduceU16(out).GetString(), &middle, &format, &size, &sample));
  ASSERT_NE(sample, nullptr);
  int length = 0;
  const uint8_t* bits = sample->GetData(&length);
  const uint8_t* row = bits + static_cast<size_t>(sample->GetStride()) * (sample->GetHeight() / 2);
  EXPECT_NEAR(row[40 * 4 + 1], 200, 20);
  EXPECT_NEAR(row[280 * 4 + 1], 40, 20);
  sample->Release();
}

// A dissolve between a dark clip and a light one, produced from the command line: each half of
// it shows the neighbour's picture (the light clip's first frame, then the dark one's last),
// which the program decodes beside its first frames.
TEST_F(ProduceCommandTest, ADissolveShowsEachNeighboursPicture) {
  const std::string dark = m_folder + "/dark.mp4", light = m_folder + "/light.mp4";
  ASSERT_TRUE(testmedia::WriteVideo(dark, 320, 240, 30, testmedia::HalvesPainter(40, 40)));
  ASSERT_TRUE(testmedia::WriteVideo(light, 320, 240, 30, testmedia::HalvesPainter(200, 200)));
  auto d = std::make_unique<CTDocument>(nullptr);
  d->SetMediaInfoManager(new CMediaInfoManager());
  d->InitNew();
  d->GetCanvasSettings()->SetSize(320, 240);
  std::vector<CString> failed;
  CMediaInfoManager* bin = d->GetMediaInfoManager();
  bin->ImportFiles({ProduceU16(dark), ProduceU16(light)}, failed, 0);
  ASSERT_TRUE(failed.empty());
  ASSERT_EQ(bin->GetCount(0), 2);
  auto idOf = [&](const std::string& path) {
    for (int i = 0; i < bin->GetCount(0); ++i)
      if (bin->GetItemAt(i)->GetFilePath() == ProduceU16(path)) return bin->GetItemAt(i)->GetMediaId();
    return -1;
  };
  CTTrack* track = AddTrack(*d);
  CTElement* first = AddClip(*d, track, idOf(dark), Sec(0), Sec(1));
  CTElement* second = AddClip(*d, track, idOf(light), Sec(1), Sec(2));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  JoinByDissolves(first, second, Sec(0, 15));
  d->SetEnd(Sec(2));
  const std::string project = m_folder + "/dissolve.mtxpx";
  ASSERT_TRUE(WriteProjectFile(*d, ProduceU16(project), 0, 0));
  const std::string out = m_folder + "/dissolve.mp4";
  const CommandRun run = RunProduceCommand("'" + project + "' '" + out + "'");
  ASSERT_EQ(run.status, 0) << run.output;

  struct Case {
    CTimeStamp time;
    int low, high;
    const char* what;
  } cases[] = {
      {Sec(0, 6), 30, 50, "the dark clip alone"},
      // Without the neighbours' pictures the dark clip would fade out over black here (about 20)
      // and the light one fade in over black (about 72).
      {Sec(0, 29), 55, 80, "the first half: the light clip's first frame shows through"},
      {Sec(1, 3), 80, 100, "the second half: the dark clip's last frame shows through"},
      {Sec(1, 24), 190, 210, "the light clip alone"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> frame = ProducedFrameAt(ProduceU16(out), c.time, 320, 240);
    ASSERT_FALSE(frame.empty()) << c.what;
    const int green = frame[(static_cast<size_t>(120) * 320 + 160) * 4 + 1];
    EXPECT_GE(green, c.low) << c.what;
    EXPECT_LE(green, c.high) << c.what;
  }
}

TEST_F(ProduceCommandTest, FailuresSayWhatWentWrongAndExitNonZero) {
  const std::string project = WriteProject();
  ASSERT_FALSE(project.empty());
  const std::string garbage = m_folder + "/garbage.mtxpx";
  std::ofstream(garbage) << "{ this is not a project";
  std::filesystem::create_directory(m_folder + "/taken.mp4");
  struct Case {
    std::string arguments;
    int status;
    const char* says;
  } cases[] = {
      {"'" + m_folder + "/absent.mtxpx' '" + m_folder + "/a.mp4'", 1, "no such project file"},
      {"'" + garbage + "' '" + m_folder + "/b.mp4'", 1, "The project file cannot be opened"},
      {"'" + project + "' '" + m_folder + "/no/such/folder/c.mp4'", 1, "failed"},
      {"'" + project + "' '" + m_folder + "/taken.mp4'", 1, "failed"},  // a folder is never replaced
      {"'" + project + "'", 2, "usage: orvane-produce PROJECT OUT.mp4"},
  };
  for (const Case& c : cases) {
    const CommandRun run = RunProduceCommand(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists(m_folder + "/no/such/folder/c.mp4"));
  EXPECT_TRUE(std::filesystem::is_directory(m_folder + "/taken.mp4"));
}

// The program beside whose copy the shader folder, the decoder plug-ins' folder or both are
// missing: a still and a clip joined by dissolves, which draw through a shader, and the still
// decoded by the standard plug-in. Drawn without either, the frames would differ from the
// project's; the produce fails, says what is missing and leaves no output.
TEST_F(ProduceCommandTest, AMissingShaderOrDecoderFailsTheProduceAndSaysWhich) {
  const std::string still = m_folder + "/still.jpg", clip = m_folder + "/clip.mp4";
  std::ofstream(still, std::ios::binary) << TestJpegBytes(64, 48);
  ASSERT_TRUE(testmedia::WriteVideo(clip, 64, 48, 30, testmedia::HalvesPainter(200, 40)));
  StartProcessPlugInHost();  // the still is read through the standard decoder
  auto d = std::make_unique<CTDocument>(nullptr);
  d->SetMediaInfoManager(new CMediaInfoManager());
  d->InitNew();
  d->GetCanvasSettings()->SetSize(64, 48);
  std::vector<CString> failed;
  CMediaInfoManager* bin = d->GetMediaInfoManager();
  bin->ImportFiles({ProduceU16(clip), ProduceU16(still)}, failed, 0);
  ASSERT_TRUE(failed.empty());
  int clipId = -1, stillId = -1;
  for (int32_t i = 0; i < bin->GetCount(0); ++i)
    (bin->GetItemAt(i)->GetType() == CMediaInfo::TypeImage ? stillId : clipId) = bin->GetItemAt(i)->GetMediaId();
  CTTrack* track = AddTrack(*d);
  CTElement* first = AddClip(*d, track, clipId, Sec(0), Sec(0, 15));
  CTElement* second = AddClip(*d, track, stillId, Sec(0, 15), Sec(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  JoinByDissolves(first, second, Sec(0, 4));
  d->SetEnd(Sec(1));
  const std::string project = m_folder + "/joined.mtxpx";
  ASSERT_TRUE(WriteProjectFile(*d, ProduceU16(project), 0, 0));

  struct Case {
    bool shaders, plugIns;
    int status;
    const char* says;
  } cases[] = {
      {false, true, 1, "D2DEffectFade.cso cannot be read (the shaders are in the D2DCustomEffects folder"},
      {true, false, 1, "still.jpg (the decoders are in the PlugIns folder"},
      {true, true, 0, "wrote"},
  };
  // The program's libraries stay where the build put them.
  const char* kept = std::getenv("LD_LIBRARY_PATH");
  const std::string libraries = TestProgramDir() + (kept ? ":" + std::string(kept) : std::string());
  const std::string before = kept ? kept : "";
  setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = m_folder + "/program" + std::to_string(n++);
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(TestProgramDir() + "/orvane-produce", folder + "/orvane-produce");
    for (auto [wanted, name] : {std::pair<bool, const char*>{c.shaders, "D2DCustomEffects"}, {c.plugIns, "PlugIns"}})
      if (wanted) std::filesystem::create_directory_symlink(TestProgramDir() + "/" + name, folder + "/" + name);
    const std::string out = folder + "/out.mp4";
    const CommandRun run = RunProduceCommand("'" + project + "' '" + out + "'", folder + "/orvane-produce");
    const std::string which = std::string(c.shaders ? "with" : "without") + " shaders, " +
                              (c.plugIns ? "with" : "without") + " plug-ins: " + run.output;
    EXPECT_EQ(run.status, c.status) << which;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << which;
    EXPECT_EQ(std::filesystem::exists(out), c.status == 0) << which;
  }
  if (kept) setenv("LD_LIBRARY_PATH", before.c_str(), 1);
  else unsetenv("LD_LIBRARY_PATH");
}
