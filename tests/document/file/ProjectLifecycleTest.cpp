// A document's life: a new project, its file path and autosave names, the autosave copy, and
// saves interrupted by a killed process.
#include <fcntl.h>
#include <json/json.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>

#include "../DocumentTestSupport.h"
#include "ProjectFile.h"
#include "Utf.h"
#include "support/TestTempFolder.h"

extern char** environ;

namespace {


std::string LifecycleRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

CString LifecycleWide(const std::string& text) { return CString(Utf8ToUtf16(text).c_str()); }
std::string LifecycleNarrow(const CString& text) { return Utf16ToUtf8(static_cast<LPCWSTR>(text)); }

class ProjectLifecycleTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    temp = std::make_unique<CTestTempFolder>("projlife");
    folder = temp->Path();
  }
  void TearDown() override {
    temp.reset();
    DocumentTest::TearDown();
  }
  std::unique_ptr<CTestTempFolder> temp;
  std::string folder;
};

TEST_F(ProjectLifecycleTest, NewProject) {
  doc->InitNew();
  ASSERT_EQ(2, doc->GetChildCount());
  EXPECT_EQ(1, doc->GetTrack(0)->IsVirtual());
  EXPECT_EQ(0, doc->GetTrack(1)->IsVirtual());
  EXPECT_EQ(1, doc->IsUntitled());
  EXPECT_EQ(0, doc->IsModified());
  EXPECT_EQ(CString(u"Untitled.mtxpx"), doc->GetName());
  const std::string autosave = LifecycleNarrow(doc->GetAutoSaveFileName());
  EXPECT_EQ(0u, autosave.rfind("Untitled.", 0)) << autosave;
  EXPECT_NE(std::string::npos, autosave.find(".autosave.mtxpx")) << autosave;
  ASSERT_NE(nullptr, doc->GetCanvasSettings());
  CTimeStamp playhead;
  doc->GetPlayheadTime(playhead);
  EXPECT_EQ(0, playhead.ToFrames());

  // Two untitled projects never share a recovery copy.
  auto other = MakeDocument();
  other->InitNew();
  EXPECT_NE(doc->GetAutoSaveFileName(), other->GetAutoSaveFileName());
}

TEST_F(ProjectLifecycleTest, FilePathAndAutosaveNames) {
  const struct {
    const char16_t* path;
    const char16_t* folder;
    const char16_t* name;
    const char* autosaveStart;
  } cases[] = {
      {u"/Projects/a.b.mtxpx", u"/Projects", u"a.b.mtxpx", "a.b."},
      {u"C:\\Projects\\Holiday.mtxpx", u"C:\\Projects", u"Holiday.mtxpx", "Holiday."},
      {u"/p/noext", u"/p", u"noext", "."},
  };
  for (const auto& c : cases) {
    doc->SetFilePath(c.path);
    EXPECT_EQ(CString(c.folder), doc->GetFolder()) << LifecycleNarrow(c.path);
    EXPECT_EQ(CString(c.name), doc->GetName()) << LifecycleNarrow(c.path);
    const std::string autosave = LifecycleNarrow(doc->GetAutoSaveFileName());
    EXPECT_EQ(0u, autosave.rfind(c.autosaveStart, 0)) << autosave;
    EXPECT_EQ(autosave.size() - 15, autosave.rfind(".autosave.mtxpx")) << autosave;
  }
  // One name in two folders: two recovery copies; the same path always the same one.
  doc->SetFilePath(u"/one/Holiday.mtxpx");
  const CString first = doc->GetAutoSaveFileName();
  doc->SetFilePath(u"/two/Holiday.mtxpx");
  EXPECT_NE(first, doc->GetAutoSaveFileName());
  doc->SetFilePath(u"/one/Holiday.mtxpx");
  EXPECT_EQ(first, doc->GetAutoSaveFileName());
  EXPECT_EQ(CString(u"/one/Holiday.mtxpx"), doc->GetFilePath());

  // An open autosave copy saves onto itself.
  doc->SetAutoSave(1);
  doc->SetFilePath(u"/auto/Holiday.1234abcd.autosave.mtxpx");
  EXPECT_EQ(CString(u"Holiday.1234abcd.autosave.mtxpx"), doc->GetAutoSaveFileName());

  CString proposed(u"Trip.mtxp");
  doc->AppendNewFormatSuffix(proposed);
  EXPECT_EQ(CString(u"Trip.mtxp"), proposed);
  doc->SetConvertedFromOlderFormat(1);
  doc->AppendNewFormatSuffix(proposed);
  EXPECT_EQ(CString(u"Trip.mtxpx"), proposed);
}

TEST_F(ProjectLifecycleTest, AutosaveCopy) {
  doc->InitNew();
  doc->SetFilePath(LifecycleWide(folder + "/Holiday.mtxpx"));
  doc->SetModified(1);
  CString written;
  ASSERT_TRUE(WriteAutoSaveCopy(*doc, LifecycleWide(folder + "/recovery/deeper"), &written));
  EXPECT_EQ(LifecycleWide(folder + "/recovery/deeper/") + doc->GetAutoSaveFileName(), written);
  EXPECT_EQ(1, doc->IsModified()) << "closing still asks to save";
  Json::Value root;
  ASSERT_TRUE(ReadProjectFile(written, root));
  EXPECT_EQ(1, root["projectsetting"]["isautosave"].asInt());
  auto reopened = MakeDocument();
  reopened->SetAutoSave(1);
  reopened->SetFilePath(written);
  ASSERT_TRUE(reopened->LoadProject(root, nullptr, written));
  EXPECT_EQ(2, reopened->GetChildCount());
  EXPECT_EQ(doc->GetAutoSaveFileName(), reopened->GetAutoSaveFileName());

  // A folder that cannot be made (a file stands in its way) gives false.
  std::ofstream(folder + "/blocker") << "x";
  EXPECT_FALSE(WriteAutoSaveCopy(*doc, LifecycleWide(folder + "/blocker/sub")));
  EXPECT_EQ(1, doc->IsModified());
}

// The child side of the crash test: saves two versions of a project in turn, each time followed
// by its autosave copy, and reports every round on the descriptor it was given.
TEST_F(ProjectLifecycleTest, SavingChildProcess) {
  const char* target = std::getenv("ORVANE_PROJECT_CRASH_DIR");
  const char* report = std::getenv("ORVANE_PROJECT_CRASH_FD");
  if (!target || !report) GTEST_SKIP() << "run by CrashDuringSavesLeavesWholeFiles";
  const int fd = std::atoi(report);
  NewProject();
  CTTrack* track = doc->GetTrack(1);
  for (int id = 1; id <= 3; ++id) doc->GetMediaInfoManager()->FindById(id)->SetState(5);
  doc->SetFilePath(LifecycleWide(std::string(target) + "/crash.mtxpx"));
  std::string versions[2];
  for (int v = 0; v < 2; ++v) {
    // Large enough that a kill often lands inside a write.
    for (int i = 0; i < 400; ++i) AddClip(track, v ? kTestImageId : kTestVideoId, Sec(i * 2 + v), Sec(i * 2 + v + 1));
    versions[v] = BuildProjectFileText(*doc, 0, 0);
  }
  // The document now holds version b; a holds the first half of its clips.
  auto first = MakeDocument();
  for (int id = 1; id <= 3; ++id) first->GetMediaInfoManager()->FindById(id)->SetState(5);
  Json::Value root;
  ASSERT_TRUE(ParseProjectText(versions[0], root));
  ASSERT_TRUE(first->LoadProject(root, nullptr, doc->GetFilePath()));
  first->SetFilePath(doc->GetFilePath());
  std::ofstream(std::string(target) + "/a.ref", std::ios::binary) << BuildProjectFileText(*first, 0, 0);
  std::ofstream(std::string(target) + "/b.ref", std::ios::binary) << BuildProjectFileText(*doc, 0, 0);
  // Written once before the first report, so the file always exists when the parent kills.
  ASSERT_TRUE(WriteProjectFile(*first, doc->GetFilePath(), 0, 0));
  ASSERT_TRUE(WriteAutoSaveCopy(*first, LifecycleWide(std::string(target) + "/auto")));
  for (int round = 0;; ++round) {
    CTDocument& current = round % 2 ? *first : *doc;
    ASSERT_TRUE(WriteProjectFile(current, doc->GetFilePath(), 0, 0));
    ASSERT_TRUE(WriteAutoSaveCopy(current, LifecycleWide(std::string(target) + "/auto")));
    const char tick = 1;
    if (::write(fd, &tick, 1) != 1) return;
  }
}

TEST_F(ProjectLifecycleTest, CrashDuringSavesLeavesWholeFiles) {
  std::mt19937 random(12345);
  for (int run = 0; run < 12; ++run) {
    int pipeFds[2];
    ASSERT_EQ(0, ::pipe(pipeFds));
    std::vector<std::string> env;
    // The child runs one test of its own: no shard or timing settings of this run.
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "GTEST_", 6) != 0 && std::strncmp(*e, "ORVANE_TEST_TIMES=", 18) != 0) env.emplace_back(*e);
    env.push_back("ORVANE_PROJECT_CRASH_DIR=" + folder);
    env.push_back("ORVANE_PROJECT_CRASH_FD=" + std::to_string(pipeFds[1]));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=ProjectLifecycleTest.SavingChildProcess";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(0, posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data()));
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // Let the child finish a few rounds, then kill it wherever it is.
    const int rounds = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < rounds; ++i) {
      char tick = 0;
      ASSERT_EQ(1, ::read(pipeFds[0], &tick, 1)) << "the child stopped early";
    }
    // A random pause places the kill anywhere in the next round; whatever the point, the files
    // must be whole, so the result does not depend on the timing.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
    ASSERT_EQ(0, ::kill(child, SIGKILL));
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ::close(pipeFds[0]);

    const std::string a = LifecycleRead(folder + "/a.ref");
    const std::string b = LifecycleRead(folder + "/b.ref");
    ASSERT_FALSE(a.empty());
    const std::string saved = LifecycleRead(folder + "/crash.mtxpx");
    EXPECT_TRUE(saved == a || saved == b) << "run " << run << ": " << saved.size() << " bytes";
    // The autosave copy is whole and loads.
    Json::Value root;
    const std::string listing = folder + "/auto";
    auto recovered = MakeDocument();
    CString copy;
    {
      CTDocument probe(nullptr);
      probe.SetFilePath(LifecycleWide(folder + "/crash.mtxpx"));
      copy = LifecycleWide(listing + "/") + probe.GetAutoSaveFileName();
    }
    ASSERT_TRUE(ReadProjectFile(copy, root)) << "run " << run;
    EXPECT_TRUE(recovered->LoadProject(root, nullptr, copy));
  }
}

}  // namespace
