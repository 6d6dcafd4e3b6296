// The project file: round trips of built projects, hand-written project texts, failed saves and
// wrong-typed members.
#include <dirent.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../DocumentTestSupport.h"
#include "CanvasDimensionSettings.h"
#include "CaptionOptions.h"
#include "Options.h"
#include "ProjectFile.h"
#include "ProjectLoadProgress.h"
#include "TMedia.h"
#include "Utf.h"
#include "support/TestTempFolder.h"

namespace {


// Binary mode hands back the bytes as they lie on disk, which the line-end and UTF-8 checks depend
// on. A file that cannot be opened gives an empty string, not an error.
std::string ProjectTestReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces whatever the file held. A failed open or write goes unreported here, so a test notices
// it only when it reads the file back.
void ProjectTestWriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Names come sorted because readdir promises no order, so a test can compare the whole list. Only
// "." and ".." are left out: a leftover temporary file shows up even if its name starts with a
// dot. A folder that cannot be opened gives an empty list.
std::vector<std::string> ProjectTestListFolder(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

CString ProjectTestWide(const std::string& text) { return CString(Utf8ToUtf16(text).c_str()); }

// One line per track and clip with everything the file keeps; equal texts mean equal models.
// withAvailability: also the missing-media mark of the clips.
std::string DescribeProject(CTDocument& d, bool withAvailability = true) {
  // Times are printed as whole frames, so two models compare exactly and a difference of one frame
  // changes the text.
  std::ostringstream out;
  for (int32_t t = 0; t < d.GetChildCount(); ++t) {
    CTTrack* track = d.GetTrack(t);
    out << "track " << Utf16ToUtf8(static_cast<LPCWSTR>(track->GetName())) << " virtual=" << track->IsVirtual()
        << " locked=" << track->IsLocked() << " enabled=" << track->IsEnabled() << " height=" << track->GetHeight()
        << "\n";
    for (const CTElementHandle& clip : track->GetChildren()) {
      out << "  " << Utf16ToUtf8(static_cast<LPCWSTR>(clip->GetTypeName())) << " " << clip->GetBegin().ToFrames()
          << "-" << clip->GetEnd().ToFrames() << " in " << clip->GetInternalBegin().ToFrames() << "-"
          << clip->GetInternalEnd().ToFrames();
      // Captions are not CTMedia, so their lines carry neither a path nor the availability mark,
      // as in "  CAPTION 15-15 in 0-0".
      if (auto* media = dynamic_cast<CTMedia*>(clip.Get())) {
        out << " " << Utf16ToUtf8(static_cast<LPCWSTR>(media->GetMediaInfo()->GetFilePath()));
        if (withAvailability) out << " unavailable=" << media->IsMediaUnavailable();
      }
      // Side 0 is the transition at the clip's begin and side 1 the one at its end. A clip with
      // only an end transition of kind 3 prints, for example, " t1(3,1,75,90)".
      for (int side = 0; side < 2; ++side) {
        if (CTransitionProperty* tr = clip->GetTransition(side)) {
          out << " t" << side << "(" << tr->GetType() << "," << tr->GetDirection() << "," << tr->GetBegin().ToFrames()
              << "," << tr->GetEnd().ToFrames();
          // The key is optional. Printing it only when present makes a key lost or gained in a
          // round trip change the text.
          if (tr->GetConnectionKey()) out << "," << Utf16ToUtf8(static_cast<LPCWSTR>(tr->GetConnectionKey()->GetText()));
          out << ")";
        }
      }
      out << "\n";
    }
  }
  return out.str();
}

// With ORVANE_FUZZ_SEEDS set, the fixtures are also written there as seeds of the fuzz targets.
void ProjectTestSeed(const char* name, const std::string& text) {
  const char* seeds = std::getenv("ORVANE_FUZZ_SEEDS");
  // An empty variable counts as unset. The folder has to exist already, since opening an output
  // stream does not create directories.
  if (seeds && *seeds) ProjectTestWriteFile(std::string(seeds) + "/" + name, text);
}

// Every clip of the document.
CTElementList CollectAll(CTDocument& d) {
  CTElementList all;
  for (int32_t t = 0; t < d.GetChildCount(); ++t)
    for (const CTElementHandle& clip : d.GetTrack(t)->GetChildren()) all.push_back(clip);
  return all;
}

// Gives each test a document with its media items marked ready and a temporary folder of its own.
// Tests either build a project and save it, or pass JSON text to Load and inspect the resulting
// document.
class ProjectFileTest : public DocumentTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, since MarkReady below works on the doc member that comes from
    // it.
    DocumentTest::SetUp();
    temp = std::make_unique<CTestTempFolder>("projfile");
    folder = temp->Path();
    MarkReady(*doc);
  }
  void TearDown() override {
    // Teardown mirrors SetUp: the folder, made after the base fixture was set up, goes before the
    // base is torn down.
    temp.reset();
    DocumentTest::TearDown();
  }
  // Items 1 to 3 are used without a null check, so the document's bin must hold all three. State 5
  // makes clips load as available, while state 1 makes them load as missing their media.
  static void MarkReady(CTDocument& d, int32_t state = 5) {
    for (int id = 1; id <= 3; ++id) d.GetMediaInfoManager()->FindById(id)->SetState(state);
  }
  // A new document loaded from the text. Hand-written texts have no media bin: the document
  // starts with the fixture's items in the given state. With fileBin the bin is the file's own.
  std::unique_ptr<CTDocument> Load(const std::string& text, bool expectOk = true, int32_t state = 5,
                                   const CString& path = u"/projects/p.mtxpx", bool fileBin = false) {
    auto loaded = MakeDocument();
    // The fixture's items name files that do not exist: the bin's checker must not mark them
    // missing half-way through a test that sets their state itself.
    loaded->GetMediaInfoManager()->StopWorkers();
    MarkReady(*loaded, state);
    // This swap comes after MarkReady, so the states set above go away with the old bin and the
    // state argument has no effect when fileBin is set.
    if (fileBin) loaded->SetMediaInfoManager(new CMediaInfoManager());
    Json::Value root;
    const bool parsed = ParseProjectText(text, root);
    // EXPECT instead of ASSERT, because a fatal assertion can only be used in a function returning
    // void. Hence the explicit return after it, which gives the caller a document that was not
    // loaded.
    EXPECT_TRUE(parsed) << text;
    if (!parsed) return loaded;
    EXPECT_EQ(expectOk, loaded->LoadProject(root, nullptr, path)) << text;
    return loaded;
  }
  // Two tracks after the virtual one, a clip of every kind, transitions on both sides with a
  // connection key at the joint of two touching clips.
  void BuildRichProject() {
    // The ordinary tracks get indexes 1 and 2, as index 0 is the virtual track.
    NewProject(2);
    CTTrack* first = doc->GetTrack(1);
    CTTrack* second = doc->GetTrack(2);
    // The accented letters make the name differ between UTF-16 in memory and UTF-8 in the file, so
    // a wrong conversion shows.
    first->SetName(u"Intro \u00e9t\u00e9");
    CTElement* video = AddClip(first, kTestVideoId, Sec(0), Sec(4));
    CTElement* image = AddClip(first, kTestImageId, Sec(4), Sec(7, 10));
    // The source range is frames 35 to 155 while the clip lies at 0 to 120 on the timeline. Both
    // are 120 frames long but start differently, so mixing up the two ranges is noticed.
    video->SetInternalBegin(Sec(1, 5));
    video->SetInternalEnd(Sec(5, 5));
    AddClip(second, kTestAudioId, Sec(2), Sec(9, 29));
    // A caption has no media item to be added by id, so it is created, timed and added to the
    // track by hand. It covers frames 300 to 363.
    CTElementHandle caption;
    doc->CreateElement(caption, second, -1);
    caption->SetBegin(Sec(10));
    caption->SetEnd(Sec(12, 3));
    second->AddChild(caption);
    // The end of the video and the begin of the image meet at frame 120. Each side gets its own
    // key object with the same text, and that text is what ties the two transitions together.
    Commit(video, 1, Sec(1), 4)->SetConnectionKey(new CTransitionConnectionKey(u"3:77:4"));
    Commit(image, 0, Sec(1), 4)->SetConnectionKey(new CTransitionConnectionKey(u"3:77:4"));
    Commit(image, 1, Sec(0, 15), 12);
    // The lock goes on one track and the disabled state on the other, so flags that land on the
    // wrong track or in each other's place change the description.
    second->SetLocked(1);
    first->SetEnabled(0);
    first->SetHeight(81);
    doc->SetPlayheadTime(Sec(2, 15));
    doc->MoveTo(CTimeStamp());
  }
  // Puts a transition of the given kind on one side of the clip, 0 for begin and 1 for end. The
  // returned handle refers to the transition already set on the clip, so a caller can still add a
  // connection key to it.
  static CTransitionHandle Commit(CTElement* clip, int side, CTimeStamp length, int kind) {
    CTransitionHandle t(new CTransitionProperty(clip, kind, side));
    t->SetDuration(length);
    t->SetPreview(0);
    clip->SetTransition(side, t);
    return t;
  }
  std::string Path(const char* name) const { return folder + "/" + name; }

  std::unique_ptr<CTestTempFolder> temp;
  std::string folder;
};

// A small project text with one ordinary track holding the given clip entries.
std::string ProjectWithClips(const std::string& clips, const std::string& trackExtra = "\"count\": 9") {
  return "{\"appclient\": {\"name\": \"x\"}, \"mediabin\": [], \"timeline\": {\"tracks\": ["
         "{\"isvirtual\": 1, \"count\": 0, \"telements\": []},"
         "{" + trackExtra + ", \"name\": \"T\", \"telements\": [" + clips + "]}]}}";
}

TEST_F(ProjectFileTest, RoundTripKeepsTheModelAndTheText) {
  BuildRichProject();
  const std::string first = BuildProjectFileText(*doc, 0, 0);
  ProjectTestSeed("project-rich.mtxpx", first);
  // The bin is read from the text as well, so this covers media items and clips together.
  auto loaded = Load(first, true, 5, u"/projects/p.mtxpx", true);
  // Availability is left out because the original was marked ready by hand, while the loaded clips
  // find no files on disk.
  EXPECT_EQ(DescribeProject(*doc, false), DescribeProject(*loaded, false));
  // The media files do not exist here: the clips stay, marked as missing their media.
  for (CTElementHandle& clip : CollectAll(*loaded))
    if (auto* media = dynamic_cast<CTMedia*>(clip.Get())) {
      EXPECT_EQ(1, media->IsMediaUnavailable());
    }
  // The playhead is the one thing a load does not take over; with it at 0 both texts are equal.
  doc->SetPlayheadTime(CTimeStamp());
  EXPECT_EQ(BuildProjectFileText(*doc, 0, 0), BuildProjectFileText(*loaded, 0, 0));

  Json::Value root;
  // This text was built before the playhead was reset, so it still holds 2 s 15 frames, which is
  // 75 at 30 frames a second.
  ASSERT_TRUE(ParseProjectText(first, root));
  EXPECT_EQ(75, root["timeline"]["playhead"].asInt());
  // The count includes the virtual track: one virtual and two ordinary ones.
  EXPECT_EQ(3, root["timeline"]["trackcount"].asInt());
  EXPECT_EQ("Orvane Montrix", root["appclient"]["name"].asString());
  EXPECT_EQ("3.0.0.236", root["appclient"]["version"].asString());
  const Json::Value& video = root["timeline"]["tracks"][1]["telements"][0];
  EXPECT_EQ("VIDEO", video["_type"].asString());
  EXPECT_EQ(120, video["duration"].asInt());
  // The internal begin of 1 s 5 frames, written as 35 frames.
  EXPECT_EQ(35, video["internalbegintimestamp"].asInt());
  EXPECT_EQ("/media/clip.mp4", video["attributesMediaFile"]["filename"].asString());
  EXPECT_EQ("3:77:4", video["attributesTransitions"][0]["connectionkey"].asString());
  // The two flags have different JSON types in the file: "isdisable" is a Boolean and "islock" an
  // integer. The first also has the opposite sense of IsEnabled.
  EXPECT_TRUE(root["timeline"]["tracks"][1]["isdisable"].isBool());
  EXPECT_EQ(1, root["timeline"]["tracks"][2]["islock"].asInt());
  // The playhead and the selection saved are not restored.
  CTimeStamp playhead;
  loaded->GetPlayheadTime(playhead);
  EXPECT_EQ(0, playhead.ToFrames());
}

TEST_F(ProjectFileTest, FileLayoutAndModifiedFlags) {
  BuildRichProject();
  doc->SetModified(1);
  doc->SetUntitled(1);
  const std::string path = Path("Holiday.mtxpx");
  // The third argument asks for a zipped export and the last one marks an autosave. Both saves go
  // to the same path, so the file read below is the one from the second, ordinary save.
  ASSERT_TRUE(WriteProjectFile(*doc, ProjectTestWide(path), 0, 1));
  EXPECT_EQ(1, doc->IsModified()) << "an autosave keeps the project modified";
  ASSERT_TRUE(WriteProjectFile(*doc, ProjectTestWide(path), 0, 0));
  EXPECT_EQ(0, doc->IsModified());
  EXPECT_EQ(0, doc->IsUntitled());

  const std::string text = ProjectTestReadFile(path);
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ('{', text[0]) << "no byte-order mark";
  for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
    ASSERT_EQ('\r', text[i - 1]) << "line ends are CR LF";
  EXPECT_NE(std::string::npos, text.find("\r\n   \"appclient\"")) << "three-space indentation";
  EXPECT_NE(std::string::npos, text.find("Intro \xc3\xa9t\xc3\xa9")) << "UTF-8 text";

  Json::Value root;
  ASSERT_TRUE(ReadProjectFile(ProjectTestWide(path), root));
  // The 0 also proves that the second save replaced the autosaved file, which would hold 1.
  EXPECT_EQ(0, root["projectsetting"]["isautosave"].asInt());
  EXPECT_FALSE(ReadProjectFile(ProjectTestWide(Path("absent.mtxpx")), root));

  // Nothing but the project is left in the folder (the temporary file was renamed).
  EXPECT_EQ(std::vector<std::string>{"Holiday.mtxpx"}, ProjectTestListFolder(folder));
}

// Covers two failures, a target folder that is absent and one that cannot be written to. In both
// the project has to stay modified, so that the user's changes still count as unsaved.
TEST_F(ProjectFileTest, FailedSaveIsReportedAndKeepsTheOldFileAndTheFlags) {
  BuildRichProject();
  const std::string path = Path("keep.mtxpx");
  ProjectTestWriteFile(path, "old project");
  doc->SetModified(1);
  // A folder that does not exist, and a read-only folder.
  EXPECT_FALSE(WriteProjectFile(*doc, ProjectTestWide(Path("missing/p.mtxpx")), 0, 0));
  EXPECT_EQ(1, doc->IsModified());
  // Root is not held back by permission bits, so the save would succeed and the check would prove
  // nothing.
  if (::geteuid() != 0) {
    // Mode 0500 lets the folder be listed and entered, but no entry can be created or renamed in
    // it. The old file itself stays writable, so the refusal comes from the folder.
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0500));
    // A non-fatal check, so the next line restores the folder's rights even when this one fails.
    // Without them the temporary folder could not be emptied.
    EXPECT_FALSE(WriteProjectFile(*doc, ProjectTestWide(path), 0, 0));
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0700));
    EXPECT_EQ(1, doc->IsModified());
    EXPECT_EQ("old project", ProjectTestReadFile(path));
  }
}

TEST_F(ProjectFileTest, RootsThatAreRefused) {
  // An absent "mediabin" is accepted but one that is null is not. The root must be an object,
  // cut-off or empty text is refused, and a leading comment is allowed.
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"{}", true},
      {"{\"mediabin\": null}", false},
      {"[1, 2]", false},
      {"{\"timeline\": {", false},
      {"", false},
      {"// comment\n{\"timeline\": {}}", true},
  };
  for (const auto& c : cases) {
    Json::Value root;
    EXPECT_EQ(c.accepted, ParseProjectText(c.text, root)) << c.text;
  }
  // An empty root gives a project with its virtual track only.
  auto loaded = Load("{}");
  ASSERT_EQ(1, loaded->GetChildCount());
  EXPECT_EQ(1, loaded->GetTrack(0)->IsVirtual());
}

TEST_F(ProjectFileTest, HandWrittenClipEntries) {
  // The object is left open on purpose: each row closes it with "}" or first appends further
  // members.
  const std::string video = "{\"_type\": \"VIDEO\", \"begintimestamp\": 30, \"duration\": 60, "
                            "\"attributesMediaFile\": {\"filename\": \"/MEDIA/Clip.MP4\"}";
  // Each row gives the clip entries, the track's own members and the clip lines expected from
  // DescribeProject. Transition times in the file count from the clip's begin: with the clip at
  // 30, the stored 45 to 60 becomes 75 to 90 on the timeline.
  const struct {
    std::string clips;
    std::string track;
    std::string want;
  } cases[] = {
      // Path lookup ignores letter case; the end is begin + duration.
      {video + "}", "\"count\": 1", "  VIDEO 30-90 in 0-0 /media/clip.mp4 unavailable=0\n"},
      // "count" bounds the entries read, and the array bounds "count".
      {video + "}," + video + "}", "\"count\": 1", "  VIDEO 30-90 in 0-0 /media/clip.mp4 unavailable=0\n"},
      {video + "}", "\"count\": 2000000000", "  VIDEO 30-90 in 0-0 /media/clip.mp4 unavailable=0\n"},
      {video + "}", "\"count\": -4", ""},
      // Unknown kinds, entries without a media file or with a file not in the bin make nothing.
      {"{\"_type\": \"SHAPE\"}, {\"_type\": \"IMAGE\"}, "
       "{\"_type\": \"IMAGE\", \"attributesMediaFile\": {\"filename\": \"/elsewhere/x.png\"}}, 7",
       "\"count\": 4", ""},
      // A direction other than 0 is the end transition; unknown transition kinds are dropped.
      {video + ", \"attributesTransitions\": [{\"type\": 3, \"direction\": 2, \"begintimestamp\": 45, "
               "\"endtimestamp\": 60}, {\"type\": 99, \"direction\": 0}]}",
       "\"count\": 1", "  VIDEO 30-90 in 0-0 /media/clip.mp4 unavailable=0 t1(3,1,75,90)\n"},
      // Negative lengths read as 0.
      {"{\"_type\": \"CAPTION\", \"begintimestamp\": 15, \"duration\": -30, \"internalduration\": -1}",
       "\"count\": 1", "  CAPTION 15-15 in 0-0\n"},
      // Booleans written as numbers read as non-zero.
      {"", "\"count\": 0, \"islock\": 2, \"isdisable\": true, \"height\": 70", ""},
  };
  for (const auto& c : cases) {
    auto loaded = Load(ProjectWithClips(c.clips, c.track));
    // The virtual track and "T" must both exist even when every clip entry was dropped.
    ASSERT_EQ(2, loaded->GetChildCount()) << c.clips;
    const std::string described = DescribeProject(*loaded);
    // Skips to the line after the heading of track T, leaving only its clip lines. For a track
    // without clips this is the empty string.
    const std::string clips = described.substr(described.find('\n', described.find("track T")) + 1);
    EXPECT_EQ(c.want, clips) << c.clips << " / " << c.track;
  }
  // The table compares clip lines only, so the flags of its last row are checked here: an "islock"
  // of 2 comes back as 1, and "isdisable" turns IsEnabled to 0.
  auto flags = Load(ProjectWithClips("", "\"count\": 0, \"islock\": 2, \"isdisable\": true, \"height\": 70"));
  EXPECT_EQ(1, flags->GetTrack(1)->IsLocked());
  EXPECT_EQ(0, flags->GetTrack(1)->IsEnabled());
  EXPECT_EQ(70, flags->GetTrack(1)->GetHeight());
}

TEST_F(ProjectFileTest, BareFileNamesAreFoundBesideTheProject) {
  // A zipped export writes file names alone; they resolve against the opening project's folder,
  // for the media bin and the clips alike.
  NewProject();
  AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(3));
  const std::string text = BuildProjectFileText(*doc, 1, 0);
  Json::Value root;
  ASSERT_TRUE(ParseProjectText(text, root));
  EXPECT_EQ(1, root["projectsetting"]["iszip"].asInt());
  EXPECT_EQ("clip.mp4", root["timeline"]["tracks"][1]["telements"][0]["attributesMediaFile"]["filename"].asString());
  // The project was built with /media/clip.mp4, so /media alone could pass by keeping the old
  // path. With /other the folder can only come from the project's path.
  for (const char* where : {"/media", "/other"}) {
    auto loaded = Load(text, true, 5, ProjectTestWide(std::string(where) + "/exported.mtxpx"), true);
    EXPECT_EQ(1, loaded->IsZipped());
    ASSERT_EQ(1, loaded->GetTrack(1)->GetChildCount());
    auto* media = dynamic_cast<CTMedia*>(loaded->GetTrack(1)->GetChildren()[0].Get());
    ASSERT_NE(nullptr, media);
    EXPECT_EQ(std::string(where) + "/clip.mp4", Utf16ToUtf8(static_cast<LPCWSTR>(media->GetMediaInfo()->GetFilePath())));
  }
}

TEST_F(ProjectFileTest, ClipWithMissingMediaIsKeptAndSavedAsItWas) {
  const std::string clip = "{\"_type\": \"IMAGE\", \"begintimestamp\": 0, \"duration\": 90, "
                           "\"attributesMediaFile\": {\"filename\": \"/media/photo.png\", \"size\": 12345, "
                           "\"lastmodification\": \"2020-01-02 03:04:05\"}}";
  // State 1 marks the fixture's items as missing, so the clip finds its bin entry but not its
  // media.
  auto loaded = Load(ProjectWithClips(clip, "\"count\": 1"), true, 1);
  CTTrack* track = loaded->GetTrack(1);
  ASSERT_EQ(1, track->GetChildCount());
  auto* media = dynamic_cast<CTMedia*>(track->GetChildren()[0].Get());
  ASSERT_NE(nullptr, media);
  EXPECT_EQ(1, media->IsMediaUnavailable());
  Json::Value root;
  ASSERT_TRUE(ParseProjectText(BuildProjectFileText(*loaded, 0, 0), root));
  const Json::Value& file = root["timeline"]["tracks"][1]["telements"][0]["attributesMediaFile"];
  // Size and date must be those of the loaded text, as there is no file on disk to take them from.
  EXPECT_EQ(12345u, file["size"].asUInt());
  EXPECT_EQ("2020-01-02 03:04:05", file["lastmodification"].asString());
  // A zipped export names the file alone, as for any clip.
  ASSERT_TRUE(ParseProjectText(BuildProjectFileText(*loaded, 1, 0), root));
  EXPECT_EQ("photo.png", root["timeline"]["tracks"][1]["telements"][0]["attributesMediaFile"]["filename"].asString());
}

TEST_F(ProjectFileTest, WrongTypedMembersFailTheLoadWithoutThrowing) {
  // All of these are valid JSON and pass the parser, so it is LoadProject that has to refuse them.
  // The playhead of 1e300 is a number, but far too large for an integer.
  const char* texts[] = {
      "{\"timeline\": {\"duration\": \"long\"}}",
      "{\"timeline\": {\"tracks\": [{\"count\": 1, \"telements\": [{\"_type\": \"CAPTION\", \"begintimestamp\": []}]}]}}",
      "{\"timeline\": {\"tracks\": [{\"name\": [5]}]}}",
      "{\"timeline\": {\"playhead\": 1e300}}",
      "{\"projectsetting\": {\"iszip\": \"yes\"}}",
      "{\"canvassetting\": {\"width\": {}}}",
  };
  for (const char* text : texts) {
    auto loaded = MakeDocument();
    Json::Value root;
    ASSERT_TRUE(ParseProjectText(text, root)) << text;
    // Starts as true so that a load which throws before assigning its result fails the second
    // check too.
    bool ok = true;
    EXPECT_NO_THROW(ok = loaded->LoadProject(root, nullptr, u"/p.mtxpx")) << text;
    EXPECT_FALSE(ok) << text;
  }
}

TEST_F(ProjectFileTest, TracksOfTheTimeline) {
  // Only the first row is the virtual one; a file without it gets one in front.
  auto loaded = Load("{\"timeline\": {\"tracks\": [{\"name\": \"A\"}, {\"isvirtual\": 1, \"name\": \"B\"}]}}");
  // The added virtual track, then A and B. B asks to be virtual but is not the first row, so it
  // becomes an ordinary track.
  ASSERT_EQ(3, loaded->GetChildCount());
  EXPECT_EQ(1, loaded->GetTrack(0)->IsVirtual());
  EXPECT_EQ(0, loaded->GetTrack(1)->IsVirtual());
  EXPECT_EQ(0, loaded->GetTrack(2)->IsVirtual());

  auto empty = Load("{\"timeline\": {\"tracks\": []}}");
  ASSERT_EQ(1, empty->GetChildCount());
  EXPECT_EQ(1, empty->GetTrack(0)->IsVirtual());

  // Progress runs from 2 to 100, the layout steps capped at 100.
  std::vector<int> percents;
  CProjectLoadProgress progress;
  // The lambda captures nothing and reaches the vector through this pointer, so percents has to
  // outlive the load.
  progress.context = &percents;
  progress.report = [](void* context, LPCWSTR, int percent) { static_cast<std::vector<int>*>(context)->push_back(percent); };
  std::string tracks;
  // Row 0 is virtual, so no track is added in front and the project has exactly ten.
  for (int i = 0; i < 10; ++i) tracks += std::string(i ? "," : "") + "{\"isvirtual\": " + (i ? "0" : "1") + "}";
  Json::Value root;
  ASSERT_TRUE(ParseProjectText("{\"timeline\": {\"tracks\": [" + tracks + "]}}", root));
  auto ten = MakeDocument();
  ASSERT_TRUE(ten->LoadProject(root, &progress, u"/p.mtxpx"));
  // The whole sequence is compared, so an extra, missing or reordered report fails. The last ten
  // values are 95 + i for i from 0 to 9, capped at 100.
  EXPECT_EQ((std::vector<int>{2, 3, 4, 95, 95, 95, 96, 97, 98, 99, 100, 100, 100, 100, 100}), percents);
}

TEST_F(ProjectFileTest, CanvasAndCaptionDefaults) {
  COptions options(u"Software\\Qel Systems\\Orvane Montrix\\ProjectFileTest");
  // Registration comes first, as the caption options are fetched from these options on the next
  // line.
  CCaptionOptions::Register(options);
  CLockedOptionsRef ref = options.GetCaptionOptions();
  auto captions = [&]() {
    COptionsLock lock(ref);
    return static_cast<CCaptionOptions*>(lock.Get());
  };
  ASSERT_NE(nullptr, captions());
  // Values that differ from those in the project text, so that each one taken over or refused by
  // the load can be told apart.
  captions()->SetFontSize(40);
  captions()->SetTextColor(RGB(1, 2, 3));
  captions()->SetOpacity(70);
  const CString font = captions()->GetFontType();

  // Built directly on these options instead of with MakeDocument, so the load writes its caption
  // attributes where captions() reads them.
  auto loaded = std::make_unique<CTDocument>(&options);
  loaded->SetMediaInfoManager(new CMediaInfoManager());
  Json::Value root;
  ASSERT_TRUE(ParseProjectText(
      "{\"canvassetting\": {\"dimensionpreset\": 3, \"width\": 1280, \"height\": 720, \"lockratio\": 1, "
      "\"backgroundcolor\": {\"r\": 255, \"g\": 0, \"b\": 256}, \"scale\": {\"scalefitchecked\": 0, "
      "\"scaletype\": 4, \"scalevalue\": 50, \"scaletext\": \"50%\"}}, "
      "\"globalcaptionattributes\": {\"fontname\": \"No Such Family 1234\", \"fontsize\": 48, "
      "\"backgroundcolor\": {\"r\": 9, \"g\": 8, \"b\": 7}, \"alignment\": 2, \"position\": 1, "
      "\"foregroundcolor\": {\"r\": 0, \"g\": 255, \"b\": 0}, \"opacity\": 400}}",
      root));
  ASSERT_TRUE(loaded->LoadProject(root, nullptr, u"/p.mtxpx"));
  const CCanvasDimensionSettings* canvas = loaded->GetCanvasSettings();
  ASSERT_NE(nullptr, canvas);
  EXPECT_EQ(3, canvas->GetDimensionPreset());
  EXPECT_EQ(1280, canvas->GetWidth());
  EXPECT_EQ(720, canvas->GetHeight());
  EXPECT_EQ(1, canvas->GetLockRatio());
  // Blue is 256, which cut to 8 bits is 0. With red 255 and green 0 the value is 255.
  EXPECT_EQ(255u, canvas->GetBackgroundColor()) << "red in the low byte, components cut to 8 bits";
  EXPECT_EQ(0, canvas->IsFitToWindow());
  EXPECT_EQ(50, canvas->GetScaleValue());
  EXPECT_EQ(CString(u"50%"), canvas->GetScaleText());
  EXPECT_EQ(48, captions()->GetFontSize());
  EXPECT_EQ(2, captions()->GetAlignmentPreset());
  EXPECT_EQ(RGB(0, 255, 0), captions()->GetTextColor());
  // The text asks for 400, so the 70 set before the load stays.
  EXPECT_EQ(70, captions()->GetOpacity()) << "an opacity out of range is not taken";
  EXPECT_EQ(RGB(9, 8, 7), captions()->GetBkgColor());
  EXPECT_EQ(font, captions()->GetFontType()) << "a font that is not installed is not taken";

  // A project without caption attributes leaves the user's caption defaults alone.
  auto plain = std::make_unique<CTDocument>(&options);
  plain->SetMediaInfoManager(new CMediaInfoManager());
  ASSERT_TRUE(ParseProjectText("{\"timeline\": {}}", root));
  ASSERT_TRUE(plain->LoadProject(root, nullptr, u"/p.mtxpx"));
  EXPECT_EQ(48, captions()->GetFontSize());
  EXPECT_EQ(RGB(0, 255, 0), captions()->GetTextColor());

  // What was read is written back.
  Json::Value written;
  ASSERT_TRUE(ParseProjectText(BuildProjectFileText(*loaded, 0, 0), written));
  EXPECT_EQ(1280, written["canvassetting"]["width"].asInt());
  // The text loaded had no "editrate", so the 30 is supplied by the document when it is saved.
  EXPECT_EQ(30, written["canvassetting"]["editrate"].asInt());
  EXPECT_EQ("50%", written["canvassetting"]["scale"]["scaletext"].asString());
  // The colour is split into its components again: RGB(0, 255, 0) gives a "g" of 255.
  EXPECT_EQ(255, written["globalcaptionattributes"]["foregroundcolor"]["g"].asInt());
  EXPECT_EQ(48, written["globalcaptionattributes"]["fontsize"].asInt());
}

}  // namespace
