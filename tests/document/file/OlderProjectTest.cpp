// Projects of the older archive format, written byte by byte, read and converted.
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <climits>
#include <cstring>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

#include "../DocumentTestSupport.h"
#include "ProjectConverter20.h"
#include "ProjectFile.h"
#include "Utf.h"
#include "support/TestTempFolder.h"

namespace {

// Little-endian fields of an archive.
class CArchiveBytes {
 public:
  // The value is shifted as unsigned, so negative numbers have defined bytes too: -2 is written as
  // FE FF FF FF. Like the other writers it returns the object, so that a record can be written as
  // one chain in file order.
  CArchiveBytes& Int32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  CArchiveBytes& Int16(uint16_t v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
    return *this;
  }
  CArchiveBytes& Int64(int64_t v) {
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  // The bit pattern is copied, not the value converted: a cast to an integer would turn 1.5 into
  // 1.
  CArchiveBytes& F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Int32(static_cast<int32_t>(bits));
  }
  CArchiveBytes& F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return Int64(static_cast<int64_t>(bits));
  }
  // Stands for fields whose content these tests do not care about. The count still matters,
  // because the fields carry no tags and one byte too few shifts everything after them.
  CArchiveBytes& Zeros(size_t n) {
    bytes.append(n, '\0');
    return *this;
  }
  CArchiveBytes& Byte(uint8_t v) {
    bytes += static_cast<char>(v);
    return *this;
  }
  // A length grows by escape values: one byte below 0xFF, else 0xFF and 16 bits, else 0xFFFF as
  // well and 32 bits. So 5 is written as 05 and 300 as FF 2C 01.
  CArchiveBytes& Length(uint64_t n) {
    if (n < 0xFF) return Byte(static_cast<uint8_t>(n));
    Byte(0xFF);
    if (n < 0xFFFF) return Int16(static_cast<uint16_t>(n));
    Int16(0xFFFF);
    return Int32(static_cast<int32_t>(n));
  }
  CArchiveBytes& Narrow(const std::string& text) {
    Length(text.size());
    bytes += text;
    return *this;
  }
  // The bytes FF FE FF announce a wide string, and an ordinary length follows them. That length
  // counts UTF-16 units, not bytes, so three accented letters give 3 and then six bytes of text.
  CArchiveBytes& Wide(const std::u16string& text) {
    Byte(0xFF).Int16(0xFFFE).Length(text.size());
    for (char16_t c : text) Int16(static_cast<uint16_t>(c));
    return *this;
  }
  CArchiveBytes& Append(const CArchiveBytes& other) {
    bytes += other.bytes;
    return *this;
  }
  std::string bytes;
};

// The part shared by video, audio and caption records: the text between two runs of filler, then
// begin and end in seconds as floats. The wide flag changes only how the text is encoded.
CArchiveBytes OlderBase(const std::string& text, float begin, float end, bool wide = false) {
  CArchiveBytes b;
  b.Int32(0).Zeros(16);
  if (wide)
    b.Wide(Utf8ToUtf16(text));
  else
    b.Narrow(text);
  return b.F32(begin).F32(end).Zeros(8).Int32(0);
}

// The file of a clip and the part of it that plays, in seconds as doubles, while the clip's place
// on the timeline is written as floats by OlderBase.
CArchiveBytes OlderMedia(const std::string& path, double from, double to) {
  CArchiveBytes b;
  return b.Narrow(path).Zeros(24).F64(from).F64(to);
}

// Duration is in seconds. The type is the older format's own number, which conversion may change:
// 5 stays 5, but 1 becomes 0.
struct OlderTransition {
  int32_t type;
  double duration;
};

// A video record has kind 1 and plays its file from 0 for as long as the clip lasts. The
// transition list holds one entry or none, and a null pointer writes a count of 0. The name is
// "Fade" for any type, so the tests tell transitions apart by number alone.
CArchiveBytes OlderVideo(const std::string& path, float begin, float end, const OlderTransition* end_ = nullptr) {
  CArchiveBytes b;
  b.Int32(1).Int32(0).Append(OlderBase("", begin, end)).Append(OlderMedia(path, 0, end - begin));
  b.Int32(end_ ? 1 : 0);
  if (end_) b.Int32(0).Int32(end_->type).Narrow("Fade").F64(end_->duration);
  return b;
}

// The source range starts at 1.5 s, so that a mix-up of source time and timeline time shows up: at
// 30 frames a second it must come out as frame 45 wherever the clip stands. Each point is a time
// in seconds and a volume relative to 100 %, so -40 is read as 60 %.
CArchiveBytes OlderAudio(const std::string& path, float begin, float end, int32_t split,
                         const std::vector<std::pair<double, int32_t>>& points, int32_t kind = 2) {
  CArchiveBytes b;
  b.Int32(kind).Int32(split).Append(OlderBase("", begin, end)).Append(OlderMedia(path, 1.5, 1.5 + end - begin));
  b.Int32(static_cast<int32_t>(points.size()));
  for (const auto& p : points) b.F64(p.first).Zeros(16).Int32(p.second);
  return b;
}

// The character count is written once, from weights, and the three lists follow without counts of
// their own. All three must therefore be equally long, with one entry for each character of the
// text, not for each byte: the accented three-letter caption has 3 entries though its UTF-8 form
// has 5 bytes.
CArchiveBytes OlderCaption(const std::string& text, float begin, float end, const std::vector<int32_t>& weights,
                           const std::vector<int32_t>& italic, const std::vector<int32_t>& underline, bool wide = false) {
  CArchiveBytes b;
  b.Int32(4).Int32(0).Append(OlderBase(text, begin, end, wide)).Int32(static_cast<int32_t>(weights.size()));
  for (const auto* list : {&weights, &italic, &underline})
    for (int32_t v : *list) b.Int32(v);
  return b;
}

// Kind is 1 for video and 2 for audio, and duration is in seconds. The size in pixels is written
// for audio items too, which lets a test see that conversion drops it.
struct OlderMediaItem {
  int32_t kind;
  std::string path;
  int64_t size;
  double duration;
  int32_t width, height;
};

// A whole file: version, reserved strings, media bin, caption defaults, the four tracks (kinds
// video, audio, split audio, caption; the audio track locked) and the elements.
std::string OlderProject(const std::string& version, const std::vector<OlderMediaItem>& items, int32_t fontIndex,
                         const std::vector<CArchiveBytes>& elements, int32_t trackNumberBase = 0) {
  CArchiveBytes b;
  b.Narrow(version).Narrow("r").Narrow("").Narrow("").Narrow("");
  b.Int32(static_cast<int32_t>(items.size()));
  for (const auto& item : items) {
    b.Int32(item.kind).Zeros(28).Int64(item.size).F64(item.duration).Zeros(80).Narrow("thumb").Narrow(item.path);
    b.Zeros(16).Int32(item.width).Int32(item.height);
  }
  b.Int32(fontIndex).Int32(0).Int32(0);
  b.Narrow("").Narrow("");
  b.Int32(0);
  const int32_t kinds[4] = {1, 2, 3, 4};
  // The stored name is the same for each track, because conversion replaces it with a numbered
  // one. Track numbers count up from trackNumberBase, which a test can set to the lowest integer
  // to strain the arithmetic on them.
  for (int i = 0; i < 4; ++i) b.Narrow("old name").Int32(trackNumberBase + i).Int32(i == 1 ? 1 : 0).Int32(kinds[i]).Zeros(16 + 16 + 12);
  b.Int32(static_cast<int32_t>(elements.size()));
  for (const auto& e : elements) b.Append(e);
  // A closing string after the last element, so that a file cut off behind its elements is still
  // incomplete.
  b.Narrow("end");
  return b.bytes;
}

// Each test gets its own folder and converter, and messages collects what the converter would tell
// the user.
class OlderProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp.Path();
    // One letter is enough content, since these tests need the media files to exist but not to
    // decode. A clip whose file is not in this list, such as deleted.mp4, counts as missing.
    for (const char* name : {"clip.mp4", "next.mp4", "song.mp3", "movie.M2TS"}) std::ofstream(folder + "/" + name) << "x";
    converter.SetMessageSink([this](const CString& text) { messages.push_back(Utf16ToUtf8(static_cast<LPCWSTR>(text))); });
  }
  std::string File(const char* name) const { return folder + "/" + name; }
  Json::Value Converted() const {
    Json::Value root;
    converter.BuildJson(root);
    return root;
  }

  CTestTempFolder temp{"older"};
  std::string folder;
  CProjectConverter20 converter;
  std::vector<std::string> messages;
};

// The result code depends on the version string: 3 means a project that was read, as the other
// tests rely on. A leading 2 is not enough, since "2.5.0" and a bare "2" both give 1, the same as
// a newer or an empty version.
TEST_F(OlderProjectTest, VersionKeys) {
  const struct {
    const char* version;
    int32_t result;
  } cases[] = {{"2.0.0.236", 3}, {"2.5.0", 1}, {"3.0.0.236", 1}, {"1.0.3", 4}, {"2", 1}, {"", 1}};
  for (const auto& c : cases) {
    // One converter serves all the cases, so what the previous load left is cleared first.
    converter.Reset();
    EXPECT_EQ(c.result, converter.LoadBytes(OlderProject(c.version, {}, 5, {}))) << c.version;
  }
}

// One project with each kind of record is loaded, turned into JSON and compared field by field.
// Times become frames at 30 a second, so an item of 5.5 s gives 165.
TEST_F(OlderProjectTest, ConvertsEveryRecordKind) {
  // This one sits where the first clip ends and the second begins, at 5 s, and so becomes a linked
  // pair. The other one, at 9 s, has no neighbour left, because the clip that follows it is
  // dropped for its missing file.
  const OlderTransition fade{5, 2.0};
  const OlderTransition lone{1, 1.0};
  const std::vector<CArchiveBytes> elements = {
      OlderVideo(File("clip.mp4"), 0, 5, &fade),
      OlderVideo(File("next.mp4"), 5, 9, &lone),
      OlderVideo(File("deleted.mp4"), 9, 10),
      OlderAudio(File("song.mp3"), 1.2f, 3.7f, 0, {{0.02, -40}, {2.5, 0}}),
      // A split-off sound, whatever its kind field holds, goes to the split-audio track.
      OlderAudio(File("clip.mp4"), 0, 5, 1, {}, 1),
      OlderCaption("Hello", 10, 12, {700, 700, 400, 400, 400}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}),
      OlderCaption("\xc3\xa9t\xc3\xa9", 12, 13, {400, 700, 700}, {1, 0, 1}, {0, 0, 0}, true),
  };
  // The two pictures are listed as kind 1, so only their extensions give them away, one in
  // capitals and one not. The capital M2TS must still pass as video, which leaves three of the
  // five items.
  const std::vector<OlderMediaItem> items = {
      {1, File("clip.mp4"), 1000, 5.5, 640, 480},
      {2, File("song.mp3"), 2000, 60.0, 320, 240},
      {1, File("picture.PNG"), 1, 0, 10, 10},
      {1, File("other.png"), 1, 0, 10, 10},
      {1, File("movie.M2TS"), 3000, 1.0, 1920, 1080},
  };
  const std::string bytes = OlderProject("2.0.0.236", items, 15, elements);
  // With the variable set to an existing folder, the archive is also saved there as a starting
  // file for a fuzzer. Unset or empty, nothing is written, and the test itself runs the same
  // either way.
  if (const char* seeds = std::getenv("ORVANE_FUZZ_SEEDS"); seeds && *seeds)
    std::ofstream(std::string(seeds) + "/older-every-kind.mtxp", std::ios::binary) << bytes;
  ASSERT_EQ(3, converter.LoadBytes(bytes));
  EXPECT_EQ(std::vector<std::string>{"Cannot load one or more media files because of unsupported file type or missing codec."},
            messages)
      << "shown once for both pictures";
  // The entry is searched for the file name rather than compared whole, so the text around the
  // name may vary.
  ASSERT_EQ(1u, converter.GetUnconvertedClips().size());
  EXPECT_NE(std::string::npos, Utf16ToUtf8(static_cast<LPCWSTR>(converter.GetUnconvertedClips()[0])).find("deleted.mp4"));

  const Json::Value root = Converted();
  EXPECT_EQ(72, root["globalcaptionattributes"]["fontsize"].asInt());
  EXPECT_EQ("Arial", root["globalcaptionattributes"]["fontname"].asString());
  EXPECT_EQ("%100", root["canvassetting"]["scale"]["scaletext"].asString());
  const Json::Value& bin = root["mediabin"];
  ASSERT_EQ(3u, bin.size());
  EXPECT_EQ(2, bin[1]["type"].asInt());
  EXPECT_EQ(0, bin[1]["width"].asInt()) << "audio items have no size";
  EXPECT_EQ(165, bin[0]["duration"].asInt());
  EXPECT_EQ(1000, bin[0]["size"].asInt64());
  EXPECT_EQ(File("movie.M2TS"), bin[2]["src"].asString());

  const Json::Value& tracks = root["timeline"]["tracks"];
  // The four tracks of the file plus a virtual one put in front, so the file's track i is found at
  // i + 1. The locked audio track, second in the file, is therefore at index 2.
  ASSERT_EQ(5u, tracks.size());
  EXPECT_EQ(5, root["timeline"]["trackcount"].asInt());
  EXPECT_EQ(1, tracks[0]["isvirtual"].asInt());
  EXPECT_EQ("", tracks[0]["name"].asString());
  EXPECT_EQ(0u, tracks[0]["telements"].size());
  // The numbers run down the list: the video track comes first and is Track 4, the caption track
  // comes last and is Track 1.
  const char* names[] = {"Track 4", "Track 3", "Track 2", "Track 1"};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(names[i - 1], tracks[i]["name"].asString());
  EXPECT_EQ(1, tracks[2]["islock"].asInt());

  // Linked transitions: halved, type kept, the joint's frame count as key.
  const Json::Value& video = tracks[1]["telements"];
  ASSERT_EQ(2u, video.size());
  const Json::Value& first = video[0]["attributesTransitions"];
  ASSERT_EQ(1u, first.size());
  EXPECT_EQ(5u, first[0]["type"].asUInt());
  EXPECT_EQ(1u, first[0]["direction"].asUInt());
  // The 2 s of the fade are 60 frames, 30 for each side of the joint. The first clip is 150 frames
  // long, so its half runs from 120 to 150, and the second clip's half from 0 to 30.
  EXPECT_EQ(120, first[0]["begintimestamp"].asInt());
  EXPECT_EQ(150, first[0]["endtimestamp"].asInt());
  EXPECT_EQ("150", first[0]["connectionkey"].asString());
  const Json::Value& second = video[1]["attributesTransitions"];
  ASSERT_EQ(2u, second.size());
  EXPECT_EQ(0u, second[0]["direction"].asUInt());
  EXPECT_EQ(0, second[0]["begintimestamp"].asInt());
  EXPECT_EQ(30, second[0]["endtimestamp"].asInt());
  EXPECT_EQ("150", second[0]["connectionkey"].asString());
  // Not linked: full length at the end, no key; older type 1 is type 0.
  EXPECT_EQ(0u, second[1]["type"].asUInt());
  // This clip lasts 4 s, or 120 frames, and the full second of its transition takes the last 30 of
  // them.
  EXPECT_EQ(90, second[1]["begintimestamp"].asInt());
  EXPECT_EQ(120, second[1]["endtimestamp"].asInt());
  EXPECT_FALSE(second[1].isMember("connectionkey"));
  EXPECT_EQ(0, video[0]["audioEnable"].asInt());
  EXPECT_EQ(File("clip.mp4"), video[0]["attributesMediaFile"]["filename"].asString());

  const Json::Value& audio = tracks[2]["telements"][0];
  EXPECT_EQ(36, audio["begintimestamp"].asInt());
  EXPECT_EQ(75, audio["duration"].asInt());
  EXPECT_EQ(45, audio["internalbegintimestamp"].asInt());
  EXPECT_EQ(0, audio["seperatedFlag"].asInt());
  const Json::Value& points = audio["attributesAudioControlPoints"];
  ASSERT_EQ(2u, points.size());
  EXPECT_EQ(60, points[0]["percent"].asInt());
  // The point at 0.02 s lies 0.6 of a frame in and lands on frame 0, where it is marked as the
  // default point. The one at 2.5 s lands on frame 75, the end of the clip.
  EXPECT_EQ(0, points[0]["timestamp"].asInt());
  EXPECT_EQ(1, points[0]["default"].asInt());
  EXPECT_EQ(75, points[1]["timestamp"].asInt());
  EXPECT_EQ(0, points[1]["default"].asInt());
  const Json::Value& split = tracks[3]["telements"][0];
  EXPECT_EQ("AUDIO", split["_type"].asString());
  EXPECT_EQ(1, split["seperatedFlag"].asInt());
  // Reading an absent member of a constant JSON value gives null, so this holds whether the list
  // is left out or written as null.
  EXPECT_TRUE(split["attributesAudioControlPoints"].isNull());

  const Json::Value& captions = tracks[4]["telements"];
  ASSERT_EQ(2u, captions.size());
  EXPECT_EQ("Hello", captions[0]["attributes"]["text"].asString());
  const Json::Value& runs = captions[0]["attributes"]["textAttribute"];
  ASSERT_EQ(1u, runs.size());
  // Name 1 is bold and name 2 is italic. Ranges count characters from 1 and include both ends, so
  // the weights 700, 700, 400, 400, 400 make one run, 1 to 2.
  EXPECT_EQ(1u, runs[0]["name"].asUInt());
  EXPECT_EQ(1, runs[0]["rangeStart"].asInt());
  EXPECT_EQ(2, runs[0]["rangeEnd"].asInt());
  EXPECT_EQ(0, captions[0]["internalduration"].asInt());
  // A wide string reads as its narrow twin would.
  EXPECT_EQ("\xc3\xa9t\xc3\xa9", captions[1]["attributes"]["text"].asString());
  // Bold 2..3 (open at the end, last weight bold); italic 1..1 and 3..3.
  const Json::Value& styled = captions[1]["attributes"]["textAttribute"];
  ASSERT_EQ(3u, styled.size());
  EXPECT_EQ(2, styled[0]["rangeStart"].asInt());
  EXPECT_EQ(3, styled[0]["rangeEnd"].asInt());
  EXPECT_EQ(2u, styled[1]["name"].asUInt());
  EXPECT_EQ(1, styled[1]["rangeEnd"].asInt());
  EXPECT_EQ(3, styled[2]["rangeStart"].asInt());
}

// A damaged file must give 0 and leave the converter usable after a Reset, whatever field the
// damage falls in.
TEST_F(OlderProjectTest, DamagedFilesAreRefused) {
  const OlderTransition fade{5, 2.0};
  const std::string whole = OlderProject("2.0.0.236", {{1, File("clip.mp4"), 1, 1, 1, 1}}, 5,
                                         {OlderVideo(File("clip.mp4"), 0, 5, &fade),
                                          OlderAudio(File("song.mp3"), 0, 1, 0, {{0.5, 3}}),
                                          OlderCaption("Hi", 0, 1, {400, 700}, {0, 1}, {1, 0})});
  // The uncut file has to load first. Otherwise the failures below could come from a mistake in
  // the records and not from the cuts.
  ASSERT_EQ(3, converter.LoadBytes(whole));
  // Every cut of the file ends inside some field.
  for (size_t n = 0; n + 1 < whole.size(); ++n) {
    converter.Reset();
    ASSERT_EQ(0, converter.LoadBytes(whole.substr(0, n))) << "cut at " << n;
  }
  converter.Reset();
  EXPECT_TRUE(converter.GetTracks().empty());
  EXPECT_TRUE(converter.GetMediaItems().empty());
  EXPECT_EQ(14, converter.GetFontSize());

  // A valid version, so that the reader goes on to the fields behind it instead of turning the
  // file away for its version.
  const std::string prefix = CArchiveBytes().Narrow("2.0.0.236").bytes;
  // Each case claims far more data than follows, or a kind the format does not have. The counts of
  // two billion still fit a positive int32, so a check for negative numbers does not catch them.
  // The wide string's 4294967294 units would take twice as many bytes, which no longer fits 32
  // bits.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a string longer than the file", prefix + CArchiveBytes().Byte(0xFF).Int16(0xFFFF).Int32(-1).Int64(INT64_MAX).bytes},
      {"a wide string of 4 billion units",
       prefix + CArchiveBytes().Byte(0xFF).Int16(0xFFFE).Byte(0xFF).Int16(0xFFFF).Int32(-2).bytes},
      {"a media bin of two billion items",
       prefix + CArchiveBytes().Narrow("").Narrow("").Narrow("").Narrow("").Int32(2000000000).bytes},
      {"an element of unknown kind",
       OlderProject("2.0.0.236", {}, 5, {CArchiveBytes().Int32(7).Int32(0).Append(OlderBase("", 0, 1))})},
      {"a caption of two billion characters",
       OlderProject("2.0.0.236", {}, 5, {CArchiveBytes().Int32(4).Int32(0).Append(OlderBase("", 0, 1)).Int32(2000000000)})},
  };
  for (const auto& c : cases) {
    converter.Reset();
    EXPECT_EQ(0, converter.LoadBytes(c.bytes)) << c.what;
  }
  // A font size index outside the list keeps the default size.
  converter.Reset();
  // Unlike a bad count, a bad font index does not make the file unreadable: the load still gives
  // 3. Both sides of the list are tried, 99 and -1.
  ASSERT_EQ(3, converter.LoadBytes(OlderProject("2.0.0.236", {}, 99, {})));
  EXPECT_EQ(14, converter.GetFontSize());
  converter.Reset();
  ASSERT_EQ(3, converter.LoadBytes(OlderProject("2.0.0.236", {}, -1, {})));
  EXPECT_EQ(14, converter.GetFontSize());
  // Refusals are reported by the result code alone, and no message was sent in the whole test.
  EXPECT_TRUE(messages.empty());
}

TEST_F(OlderProjectTest, ExtremeTimesAndNumbersStayInRange) {
  // Found by fuzzing: frame differences and the track number arithmetic overflowed.
  const OlderTransition longest{3, 1e300};
  // The clip's ends lie so far apart that the difference of their frame numbers does not fit 32
  // bits. Its duration must stop at INT32_MAX instead of wrapping to a negative number.
  ASSERT_EQ(3, converter.LoadBytes(OlderProject(
                   "2.0.0.236", {}, 5,
                   {OlderVideo(File("clip.mp4"), -1e30f, 1e30f, &longest),
                    OlderCaption("x", -1e30f, std::numeric_limits<float>::infinity(), {700}, {1}, {1})},
                   INT32_MIN)));
  const Json::Value root = Converted();
  const Json::Value& video = root["timeline"]["tracks"][1]["telements"][0];
  EXPECT_EQ(INT32_MAX, video["duration"].asInt());
  EXPECT_EQ(SecondsToFrames20(2e30), video["internalduration"].asInt());
  // A lone transition starts at the clip's duration less its own length, so this checks the
  // subtraction with both numbers at their extremes.
  EXPECT_EQ(INT32_MAX - SecondsToFrames20(1e300), video["attributesTransitions"][0]["begintimestamp"].asInt());
  const Json::Value& caption = root["timeline"]["tracks"][4]["telements"][0];
  // An infinite end reads as 0.
  EXPECT_EQ(SecondsToFrames20(-1e30), caption["begintimestamp"].asInt());
  // The duration is the end, 0, less the begin. Negating the begin is possible only if
  // SecondsToFrames20 stops short of INT32_MIN, whose positive twin does not fit an int32.
  EXPECT_EQ(-SecondsToFrames20(-1e30), caption["duration"].asInt());
}

// The whole way from an older file on disk to an open document: load, convert into a folder, read
// the new file back and build the tracks from it.
TEST_F(OlderProjectTest, ConvertedFileOpensAsAProject) {
  const OlderTransition fade{5, 2.0};
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk before Load opens it.
  std::ofstream(File("old.mtxp"), std::ios::binary)
      << OlderProject("2.0.0.236", {{1, File("clip.mp4"), 1, 9, 64, 48}}, 5,
                      {OlderVideo(File("clip.mp4"), 0, 5, &fade), OlderVideo(File("clip.mp4"), 5, 9)});
  ASSERT_EQ(3, converter.Load(CString(Utf8ToUtf16(File("old.mtxp")).c_str())));
  EXPECT_EQ(0, converter.Load(CString(Utf8ToUtf16(File("absent.mtxp")).c_str())));
  converter.Reset();
  ASSERT_EQ(3, converter.Load(CString(Utf8ToUtf16(File("old.mtxp")).c_str())));

  const CString out = CString(Utf8ToUtf16(File("tmp/20ToHigher")).c_str());
  CString first, second;
  // Converting twice into one folder must not overwrite the first result, so the number in the
  // file name goes up. The test does not create the folder itself.
  ASSERT_TRUE(converter.ConvertInFolder(out, first));
  ASSERT_TRUE(converter.ConvertInFolder(out, second));
  EXPECT_EQ(File("tmp/20ToHigher/temp1.mtxpx"), Utf16ToUtf8(static_cast<LPCWSTR>(first)));
  EXPECT_EQ(File("tmp/20ToHigher/temp2.mtxpx"), Utf16ToUtf8(static_cast<LPCWSTR>(second)));

  Json::Value root;
  ASSERT_TRUE(ReadProjectFile(first, root));
  // The timeline is shared by the whole process, so one left by an earlier test is dropped and the
  // zoom table is built anew.
  CTimeline::ReleaseInstance();
  CTimeline::GetInstance()->BuildZoomTable();
  CTDocument document(nullptr);
  auto* bin = new CMediaInfoManager();
  // The bin item is made by hand with its id and state, because clip.mp4 holds a single letter and
  // cannot be probed as a video.
  CRefHandle<CMediaInfo> item(new CVideoInfo(CString(Utf8ToUtf16(File("clip.mp4")).c_str())));
  item->SetMediaId(1);
  item->SetState(5);
  bin->AddItems({item});
  document.SetMediaInfoManager(bin);
  ASSERT_TRUE(document.LoadProject(root, nullptr, first));
  // The document takes the older file's path in place of temp1.mtxpx, so the name suggested at the
  // end comes from the project the user opened.
  document.SetFilePath(CString(Utf8ToUtf16(File("old.mtxp")).c_str()));
  document.SetConvertedFromOlderFormat(1);
  ASSERT_EQ(5, document.GetChildCount());
  CTTrack* video = document.GetTrack(1);
  ASSERT_EQ(2, video->GetChildCount());
  // Index 1 is the transition at a clip's end and 0 the one at its start, the same numbers as the
  // direction field in the JSON.
  CTransitionProperty* out1 = video->GetChildren()[0]->GetTransition(1);
  CTransitionProperty* in2 = video->GetChildren()[1]->GetTransition(0);
  ASSERT_NE(nullptr, out1);
  ASSERT_NE(nullptr, in2);
  // Half of the 2 s fade, so the halving survives the trip through the file. The key 150 is the
  // joint at 5 s in frames.
  EXPECT_EQ(30, out1->GetDuration().ToFrames());
  ASSERT_NE(nullptr, in2->GetConnectionKey());
  EXPECT_EQ(CString(u"150"), in2->GetConnectionKey()->GetText());
  CString name = document.GetName();
  document.AppendNewFormatSuffix(name);
  EXPECT_EQ(CString(u"old.mtxpx"), name);
  CTimeline::ReleaseInstance();
}

}  // namespace
