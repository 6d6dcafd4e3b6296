// Whole projects through the file: every clip kind with its own keys (sound flags, volume points,
// separated sound, caption text and styles), image placement, every adjustment-layer kind and
// transitions; hand-written entries for those keys; and the media work started after an open.
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "../DocumentTestSupport.h"
#include "EngineMediaWriter.h"
#include "ImageProperty.h"
#include "LayerPropertyController.h"
#include "MediaFrameCache.h"
#include "ProjectFile.h"
#include "PropertyLayer.h"
#include "TAudio.h"
#include "TVideo.h"
#include "Utf.h"
#include "support/TestTempFolder.h"

namespace {

const std::string& RoundTripFolder() {
  static CTestTempFolder folder("orvane-roundtrip");
  return folder.Path();
}

// A one-second 64 x 48 video with a tone and the tone alone, made once per run.
const std::string& RoundTripVideoWithSound() {
  static std::string path = [] {
    const std::string folder = RoundTripFolder();
    if (folder.empty()) return std::string();
    const std::string video = folder + "/silent.mp4", wav = folder + "/tone.wav", out = folder + "/talk.mp4";
    const bool ok = testmedia::WriteVideo(video, 64, 48, 30, testmedia::HalvesPainter(30, 220)) &&
                    testmedia::WriteToneWav(wav, 1.0, 440.0, 0.5) &&
                    testmedia::MuxVideoWithTone(video, wav, folder + "/tone.aac", out);
    return ok ? out : std::string();
  }();
  return path;
}

const std::string& RoundTripTone() {
  static std::string path = [] {
    const std::string folder = RoundTripFolder();
    const std::string wav = folder + "/song.wav";
    return !folder.empty() && testmedia::WriteToneWav(wav, 1.0, 220.0, 0.8) ? wav : std::string();
  }();
  return path;
}

// With ORVANE_FUZZ_SEEDS set, the project is also written there as a seed of the fuzz target,
// with the video named as the fuzz target's media bin names it.
void RoundTripSeed(std::string text, const std::string& videoPath) {
  const char* seeds = std::getenv("ORVANE_FUZZ_SEEDS");
  if (!seeds || !*seeds) return;
  for (size_t at = text.find(videoPath); at != std::string::npos; at = text.find(videoPath, at))
    text.replace(at, videoPath.size(), "/media/clip.mp4");
  std::ofstream out(std::string(seeds) + "/project-every-kind.mtxpx", std::ios::binary | std::ios::trunc);
  out << text;
}

CString RoundTripWide(const std::string& text) { return CString(Utf8ToUtf16(text).c_str()); }
std::string RoundTripNarrow(const CString& text) { return Utf16ToUtf8(static_cast<LPCWSTR>(text)); }

std::string RoundTripCompact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// Any JSON text, also a fragment that is not a whole project.
Json::Value RoundTripParse(const std::string& text) {
  Json::Value value;
  std::istringstream in(text);
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors)) << errors << text;
  return value;
}

std::string RoundTripPoints(const CAudioControlLine* line) {
  if (!line) return " no-envelope";
  CAudioControlPointList points;
  line->GetPoints(points);
  std::ostringstream out;
  out << " points";
  for (const auto& p : points) out << " " << p->GetTime().ToFrames() << ":" << p->GetPercent() << (p->IsDefault() ? "d" : "");
  return out.str();
}

// Everything a clip keeps through the file, one line per clip; withLook: also its transitions,
// placement and adjustment layers.
std::string RoundTripDescribeClip(CTElement& clip, bool withLook = true) {
  std::ostringstream out;
  out << RoundTripNarrow(clip.GetTypeName()) << " " << clip.GetBegin().ToFrames() << "-" << clip.GetEnd().ToFrames()
      << " in " << clip.GetInternalBegin().ToFrames() << "-" << clip.GetInternalEnd().ToFrames();
  if (auto* media = dynamic_cast<CTMedia*>(&clip)) {
    out << " " << (media->GetMediaInfo() ? RoundTripNarrow(media->GetMediaInfo()->GetFileName()) : "no-media")
        << " unavailable=" << media->IsMediaUnavailable();
  }
  if (auto* video = dynamic_cast<CTVideo*>(&clip)) out << " audio=" << video->HasAudio() << RoundTripPoints(video->GetVolumeLine());
  if (auto* audio = dynamic_cast<CTAudio*>(&clip))
    out << " separated=" << audio->GetSeparatedFlag() << RoundTripPoints(audio->GetVolumeLine());
  if (auto* caption = dynamic_cast<CTCaption*>(&clip)) {
    std::string text = RoundTripNarrow(caption->GetCaptionInfo()->GetText(1));
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n")) text.replace(at, 2, "|");
    out << " text=\"" << text << "\" runs";
    std::vector<CCaptionTextAttribute> runs;
    caption->GetCaptionInfo()->GetAttributeRuns(runs);
    for (const auto& r : runs) out << " " << r.name << ":" << r.rangeStart << "-" << r.rangeEnd;
    out << " selected=" << caption->IsSelected() << " active=" << caption->IsActive();
  }
  if (!withLook) return out.str();
  for (int side = 0; side < 2; ++side) {
    if (CTransitionProperty* t = clip.GetTransition(side)) {
      out << " t" << side << "(" << t->GetType() << "," << t->GetBegin().ToFrames() << "," << t->GetEnd().ToFrames();
      if (t->GetConnectionKey()) out << "," << RoundTripNarrow(t->GetConnectionKey()->GetText());
      out << ")";
    }
  }
  if (CImageProperty* image = clip.GetImageProperty()) {
    Json::Value placement;
    image->WriteJson(placement);
    out << " image=" << RoundTripCompact(placement["attributesImage"]);
  }
  if (CLayerPropertyController* layers = clip.GetLayerController()) {
    std::vector<CRefHandle<CPropertyLayer>> rows;
    layers->GetLayers(rows);
    for (const auto& row : rows) {
      out << "\n    layer " << row->GetType();
      std::vector<CRefHandle<CLayerProperty>> properties;
      row->GetProperties(properties);
      for (const auto& property : properties) {
        Json::Value values(Json::objectValue);
        property->WriteJson(values);
        out << " " << RoundTripCompact(values);
      }
    }
  }
  return out.str();
}

std::string RoundTripDescribe(CTDocument& d) {
  std::ostringstream out;
  for (int32_t t = 0; t < d.GetChildCount(); ++t) {
    CTTrack* track = d.GetTrack(t);
    out << "track " << RoundTripNarrow(track->GetName()) << " virtual=" << track->IsVirtual() << "\n";
    for (const CTElementHandle& clip : track->GetChildren()) out << "  " << RoundTripDescribeClip(*clip) << "\n";
  }
  return out.str();
}

// Every filter kind with values away from its defaults, inside the clip 4 s - 8 s.
const char* const kRoundTripLayers = R"([
  {"layertype": 105, "layerproperties": [{"begintimestamp": 120, "entimestamp": 150, "leftdock": 1, "rightdock": 0,
    "red": 40, "green": 50, "blue": 10, "brightness": -20}]},
  {"layertype": 106, "layerproperties": [{"begintimestamp": 125, "entimestamp": 200, "leftdock": 0, "rightdock": 1,
    "brightness": 30, "contrast": -40}]},
  {"layertype": 107, "layerproperties": [{"begintimestamp": 130, "entimestamp": 140, "red": -5, "green": 6, "blue": 7},
    {"begintimestamp": 150, "entimestamp": 160, "red": 1, "green": 2, "blue": 3}]},
  {"layertype": 108, "layerproperties": [{"begintimestamp": 121, "entimestamp": 170, "filterindex": 7}]},
  {"layertype": 110, "layerproperties": [{"begintimestamp": 122, "entimestamp": 171, "radius": 55, "angle": 90,
    "blurtype": 1}]},
  {"layertype": 112, "layerproperties": [{"begintimestamp": 123, "entimestamp": 172, "brightening": 0.5,
    "darkening": 0.75}]},
  {"layertype": 113, "layerproperties": [{"begintimestamp": 124, "entimestamp": 173, "radius": 9, "strength": 33,
    "threshold": 12, "detail": 80}]},
  {"layertype": 114, "layerproperties": [{"begintimestamp": 126, "entimestamp": 174, "hue": -10, "saturation": 20,
    "lightness": -30, "vibrance": 40}]},
  {"layertype": 115, "layerproperties": [{"begintimestamp": 127, "entimestamp": 175, "strength": 11, "distance": 22,
    "shape": 33}]},
  {"layertype": 116, "layerproperties": [{"begintimestamp": 128, "entimestamp": 176, "temperatureoffset": -0.5,
    "tintoffset": 0.25}]}
])";

const char* const kRoundTripPlacement = R"({"opacity": 80, "blendmode": 2, "rotation": -45.5,
  "transform": {"matrix_11": 0.5, "matrix_12": 0.25, "matrix_21": -0.25, "matrix_22": 0.5, "matrix_31": 12.0,
                "matrix_32": -7.5, "szmatrixwidth": 1280, "szmatrixheight": 720},
  "internaldefault": {"internalzoomnum": 3, "internalzoomden": 4, "internaloffsetx": -6, "internaloffsety": 9}})";

// Records the thumbnail frames asked for.
class CRoundTripFrameWorker : public IFrameRequestWorker {
 public:
  struct Request {
    int32_t mediaId, frames, elementId;
  };
  void AddRequest(int32_t mediaId, const CTimeStamp& time, SIZE, int32_t elementId, int32_t) override {
    std::lock_guard<std::mutex> hold(lock);
    requests.push_back({mediaId, time.ToFrames(), elementId});
  }
  void Stop() override {}
  std::mutex lock;
  std::vector<Request> requests;
};

class ProjectRoundTripTest : public DocumentTest {
 protected:
  enum { kTalkId = 1, kSongId = 2, kPhotoId = 3 };

  // A document whose bin holds the probed video with sound, an audio item and an image, all ready.
  // Unprobed, the video is as a missing file leaves it: without its sound part.
  static std::unique_ptr<CTDocument> MakeRoundTripDocument(bool probed = true) {
    auto d = std::make_unique<CTDocument>(nullptr);
    auto* bin = new CMediaInfoManager();
    CRefHandle<CMediaInfo> talk(new CVideoInfo(RoundTripWide(RoundTripVideoWithSound())));
    if (probed) {
      EXPECT_TRUE(talk->Probe());
    }
    std::vector<CRefHandle<CMediaInfo>> items{talk, CRefHandle<CMediaInfo>(new CAudioInfo(u"/media/song.mp3")),
                                              CRefHandle<CMediaInfo>(new CImageInfo(u"/media/photo.png"))};
    for (int i = 0; i < 3; ++i) {
      items[i]->SetMediaId(i + 1);
      items[i]->SetState(CMediaInfo::StateReady);
    }
    bin->AddItems(items);
    d->SetMediaInfoManager(bin);
    return d;
  }
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_FALSE(RoundTripVideoWithSound().empty());
    doc = MakeRoundTripDocument();
  }
  // The text loaded into a document of the same bin (the file's own "mediabin" is left out: its
  // items would be read from files that are not all real).
  std::unique_ptr<CTDocument> Reload(const std::string& text, int32_t state = CMediaInfo::StateReady) {
    auto loaded = MakeRoundTripDocument(state == CMediaInfo::StateReady);
    for (int id = 1; id <= 3; ++id) loaded->GetMediaInfoManager()->FindById(id)->SetState(state);
    Json::Value root = RoundTripParse(text);
    root["mediabin"] = Json::Value(Json::arrayValue);
    EXPECT_TRUE(loaded->LoadProject(root, nullptr, u"/projects/p.mtxpx")) << text;
    return loaded;
  }
  CTVideo* Talk(CTTrack* track, CTimeStamp begin, CTimeStamp end) {
    return static_cast<CTVideo*>(AddClip(track, kTalkId, begin, end));
  }
  static void AddPoint(CTAudioStream* clip, CTimeStamp time, int percent) {
    clip->GetVolumeLine()->AddPoint(CAudioControlPointHandle(new CAudioControlPoint(time, percent, 0)));
  }
  static CTransitionHandle Commit(CTElement* clip, int side, CTimeStamp length, int kind) {
    CTransitionHandle t(new CTransitionProperty(clip, kind, side));
    t->SetDuration(length);
    t->SetPreview(0);
    clip->SetTransition(side, t);
    return t;
  }
  static CTCaption* AddCaption(CTDocument& d, CTTrack* track, CTimeStamp begin, CTimeStamp end, const CString& text,
                               const std::vector<CCaptionTextAttribute>& runs) {
    CTElementHandle clip;
    d.CreateElement(clip, track, -1);
    clip->SetBegin(begin);
    clip->SetEnd(end);
    auto* caption = static_cast<CTCaption*>(clip.Get());
    caption->GetCaptionInfo()->SetTextAndAttributes(text, runs);
    // As a loaded caption is.
    caption->SetSelected(0);
    caption->ClearActive();
    track->AddChild(clip);
    return caption;
  }

  // Three tracks after the virtual one: sound and pictures, separated and own sound, captions.
  void BuildEveryKind() {
    NewProject(3);
    CTTrack* pictures = doc->GetTrack(1);
    CTTrack* sounds = doc->GetTrack(2);
    CTTrack* captions = doc->GetTrack(3);
    pictures->SetName(u"Pictures");

    CTVideo* talk = Talk(pictures, Sec(0), Sec(1));
    AddPoint(talk, Sec(0, 10), 40);
    AddPoint(talk, Sec(0, 20), 250);
    talk->GetImageProperty()->ReadJson(RoundTripParse(kRoundTripPlacement));
    CTElement* photo = AddClip(pictures, kPhotoId, Sec(1), Sec(8));
    photo->GetLayerController()->ReadJson(RoundTripParse(kRoundTripLayers));
    Commit(talk, 1, Sec(0, 10), 4)->SetConnectionKey(new CTransitionConnectionKey(u"3:77:4"));
    Commit(photo, 0, Sec(0, 10), 4)->SetConnectionKey(new CTransitionConnectionKey(u"3:77:4"));
    Commit(photo, 1, Sec(2), 12);

    // A second clip of the video whose sound went to its own clip.
    CTVideo* quiet = Talk(pictures, Sec(9), Sec(10));
    quiet->SetHasAudio(0);
    quiet->ReleaseVolumeLine();
    CTElementHandle separated(new CTAudio(sounds, doc->GetMediaInfoManager()->FindById(kTalkId)));
    separated->SetId(doc->NextElementId());
    separated->SetBegin(Sec(9));
    separated->SetEnd(Sec(10));
    separated->SetInternalEnd(Sec(1));
    static_cast<CTAudio*>(separated.Get())->SetSeparatedFrom(quiet);
    AddPoint(static_cast<CTAudio*>(separated.Get()), Sec(0, 15), 0);
    sounds->AddChild(separated);

    auto* song = static_cast<CTAudio*>(AddClip(sounds, kSongId, Sec(2), Sec(6)));
    song->SetInternalBegin(Sec(1, 5));
    song->SetInternalEnd(Sec(5, 5));
    AddPoint(song, Sec(2), 500);
    AddPoint(song, Sec(3), 0);

    // Bold across a paragraph break, italic, underline; a caption without styles; one empty.
    AddCaption(*doc, captions, Sec(0), Sec(3), u"Hello\r\nW\u00f6rld", {{1, 4, 7}, {2, 1, 1}, {3, 9, 10}, {3, 2, 2}});
    AddCaption(*doc, captions, Sec(3), Sec(4, 15), u"plain", {});
    AddCaption(*doc, captions, Sec(5), Sec(6), u"", {});
    doc->MoveTo(CTimeStamp());
  }
};

const char* const kRoundTripWant =
    "track  virtual=1\n"
    "track Pictures virtual=0\n"
    "  VIDEO 0-30 in 0-30 talk.mp4 unavailable=0 audio=1 points 0:100d 10:40 20:250 t1(4,20,30,3:77:4) "
    "image={\"blendmode\":2,\"internaldefault\":{\"internaloffsetx\":-6,\"internaloffsety\":9,\"internalzoomden\":4,"
    "\"internalzoomnum\":3},\"opacity\":80,\"rotation\":-45.5,\"transform\":{\"matrix_11\":0.5,\"matrix_12\":0.25,"
    "\"matrix_21\":-0.25,\"matrix_22\":0.5,\"matrix_31\":12.0,\"matrix_32\":-7.5,\"szmatrixheight\":720,"
    "\"szmatrixwidth\":1280}}\n"
    "  IMAGE 30-240 in 0-210 photo.png unavailable=0 t0(4,30,40,3:77:4) t1(12,180,240) image=";

TEST_F(ProjectRoundTripTest, EveryKindSurvivesSaveAndReload) {
  BuildEveryKind();
  const std::string first = BuildProjectFileText(*doc, 0, 0);
  auto loaded = Reload(first);
  const std::string model = RoundTripDescribe(*doc);
  EXPECT_EQ(model, RoundTripDescribe(*loaded));
  EXPECT_EQ(first, BuildProjectFileText(*loaded, 0, 0)) << "a second save writes the same bytes";
  // The dump is what was built (and not, say, two equally empty models).
  EXPECT_EQ(0u, model.find(kRoundTripWant)) << model;
  for (const char* line :
       {"  AUDIO 270-300 in 0-30 talk.mp4 unavailable=0 separated=1 points 0:100d 15:0\n",
        "  AUDIO 60-180 in 35-155 song.mp3 unavailable=0 separated=0 points 0:100d 60:500 90:0\n",
        "  VIDEO 270-300 in 0-30 talk.mp4 unavailable=0 audio=0 no-envelope image=",
        "  CAPTION 0-90 in 0-0 text=\"Hello|W\xc3\xb6rld\" runs 1:4-7 2:1-1 3:2-2 3:9-10 selected=0 active=0\n",
        "  CAPTION 90-135 in 0-0 text=\"plain\" runs selected=0 active=0\n",
        "  CAPTION 150-180 in 0-0 text=\"\" runs selected=0 active=0\n",
        "    layer 116 {\"begintimestamp\":128,\"entimestamp\":176,\"leftdock\":0,\"rightdock\":0,"
        "\"temperatureoffset\":-0.5,\"tintoffset\":0.25}\n"})
    EXPECT_NE(std::string::npos, model.find(line)) << line << "\n" << model;
  RoundTripSeed(first, RoundTripVideoWithSound());

  // The keys as the file holds them.
  const Json::Value root = RoundTripParse(first);
  const Json::Value& pictures = root["timeline"]["tracks"][1]["telements"];
  EXPECT_TRUE(pictures[0]["audioEnable"].isInt());
  EXPECT_EQ(1, pictures[0]["audioEnable"].asInt());
  EXPECT_EQ(0, pictures[2]["audioEnable"].asInt());
  EXPECT_TRUE(pictures[2]["attributesAudioControlPoints"].isNull());
  EXPECT_EQ(10, pictures[1]["attributesLayers"].size());
  const Json::Value& sounds = root["timeline"]["tracks"][2]["telements"];
  EXPECT_EQ(1, sounds[1]["seperatedFlag"].asInt());
  EXPECT_EQ(0, sounds[0]["seperatedFlag"].asInt());
  EXPECT_EQ(RoundTripVideoWithSound(), sounds[1]["attributesMediaFile"]["filename"].asString());
  const Json::Value& captions = root["timeline"]["tracks"][3]["telements"];
  EXPECT_EQ("Hello\r\nW\xc3\xb6rld", captions[0]["attributes"]["text"].asString());
  EXPECT_EQ(4u, captions[0]["attributes"]["textAttribute"].size());
  EXPECT_TRUE(captions[1]["attributes"]["textAttribute"].isNull()) << "no styled character: null, not []";
  EXPECT_FALSE(captions[1].isMember("attributesImage"));
}

TEST_F(ProjectRoundTripTest, ClipsWithoutTheirMediaKeepTheirOwnKeys) {
  BuildEveryKind();
  const std::string first = BuildProjectFileText(*doc, 0, 0);
  // Every file is missing: each clip stays, marked, and the next save writes what was read.
  auto missing = Reload(first, CMediaInfo::StateMissing);
  const std::string model = RoundTripDescribe(*missing);
  EXPECT_NE(std::string::npos, model.find("VIDEO 0-30 in 0-30 talk.mp4 unavailable=1 audio=1 points 0:100d 10:40 20:250"))
      << model;
  EXPECT_NE(std::string::npos, model.find("VIDEO 270-300 in 0-30 talk.mp4 unavailable=1 audio=0 no-envelope")) << model;
  EXPECT_NE(std::string::npos, model.find("AUDIO 270-300 in 0-30 talk.mp4 unavailable=1 separated=1 points 0:100d 15:0"))
      << model;
  const Json::Value before = RoundTripParse(first), after = RoundTripParse(BuildProjectFileText(*missing, 0, 0));
  EXPECT_EQ(before["timeline"], after["timeline"]);
}

TEST_F(ProjectRoundTripTest, HandWrittenSoundKeys) {
  const std::string talk = "\"_type\": \"VIDEO\", \"duration\": 30, \"internalduration\": 30, "
                           "\"attributesMediaFile\": {\"filename\": \"" + RoundTripVideoWithSound() + "\"}";
  const std::string song = "\"_type\": \"AUDIO\", \"duration\": 30, \"internalduration\": 30, "
                           "\"attributesMediaFile\": {\"filename\": \"/media/song.mp3\"}";
  const std::string points = "\"attributesAudioControlPoints\": [{\"percent\": 60, \"timestamp\": 20}, "
                             "{\"percent\": 100, \"timestamp\": 0, \"default\": 1}]";
  const struct {
    std::string entry;
    std::string want;
  } cases[] = {
      // "audioEnable": missing or null mutes the clip and drops its envelope; numbers and
      // booleans count as flags; a text is no flag.
      {talk, "audio=0 no-envelope"},
      {talk + ", \"audioEnable\": null, " + points, "audio=0 no-envelope"},
      {talk + ", \"audioEnable\": \"1\", " + points, "audio=0 no-envelope"},
      {talk + ", \"audioEnable\": 0, " + points, "audio=0 no-envelope"},
      {talk + ", \"audioEnable\": 2, " + points, "audio=1 points 0:100d 20:60"},
      {talk + ", \"audioEnable\": true, " + points, "audio=1 points 0:100d 20:60"},
      // With the sound on and no points stored, the clip keeps the envelope it starts with.
      {talk + ", \"audioEnable\": 1", "audio=1 points 0:100d"},
      {talk + ", \"audioEnable\": 1, \"attributesAudioControlPoints\": null", "audio=1 points 0:100d"},
      // Points: sorted by time; volumes kept within 0 - 500 %; no point before the media's start;
      // entries that are not objects and members of the wrong kind are skipped or read as 0.
      {talk + ", \"audioEnable\": 1, \"attributesAudioControlPoints\": [{\"percent\": 900, \"timestamp\": 40}, "
              "{\"percent\": -20, \"timestamp\": 10}, 7, {\"percent\": \"x\", \"timestamp\": -45, \"default\": \"y\"}]",
       "audio=1 points 0:0 10:0 40:500"},
      {talk + ", \"audioEnable\": 1, \"attributesAudioControlPoints\": {\"percent\": 5}", "audio=1 points"},
      // An audio clip: missing or null points give none (and null is written back).
      {song, "separated=0 points"},
      {song + ", \"seperatedFlag\": 0, " + points, "separated=0 points 0:100d 20:60"},
      {song + ", \"seperatedFlag\": true", "separated=1 points"},
      {song + ", \"seperatedFlag\": \"1\"", "separated=0 points"},
      // Separated sound of a video file plays the video's own sound; without the flag an audio
      // entry naming a video is a video clip, as its item is.
      {"\"_type\": \"AUDIO\", \"seperatedFlag\": 1, \"duration\": 30, \"attributesMediaFile\": {\"filename\": \"" +
           RoundTripVideoWithSound() + "\"}, " + points,
       "AUDIO 0-30 in 0-0 talk.mp4 unavailable=0 separated=1 points 0:100d 20:60"},
      {"\"_type\": \"AUDIO\", \"duration\": 30, \"attributesMediaFile\": {\"filename\": \"" +
           RoundTripVideoWithSound() + "\"}",
       "VIDEO 0-30 in 0-0 talk.mp4 unavailable=0 audio=0 no-envelope"},
  };
  for (const auto& c : cases) {
    const std::string text = "{\"timeline\": {\"tracks\": [{\"isvirtual\": 1}, {\"count\": 1, \"telements\": [{" +
                             c.entry + "}]}]}}";
    auto loaded = Reload(text);
    ASSERT_EQ(1, loaded->GetTrack(1)->GetChildCount()) << c.entry;
    CTElement& clip = *loaded->GetTrack(1)->GetChildren()[0];
    const std::string line = RoundTripDescribeClip(clip, false);
    EXPECT_TRUE(line.size() >= c.want.size() && line.compare(line.size() - c.want.size(), c.want.size(), c.want) == 0)
        << c.entry << "\n  gives " << line;
    // What was read is what the next save writes and reads again.
    auto again = Reload(BuildProjectFileText(*loaded, 0, 0));
    EXPECT_EQ(RoundTripDescribeClip(clip), RoundTripDescribeClip(*again->GetTrack(1)->GetChildren()[0])) << c.entry;
  }
  // The written form of an audio clip without points is null.
  auto plain = Reload("{\"timeline\": {\"tracks\": [{\"isvirtual\": 1}, {\"count\": 1, \"telements\": [{" + song + "}]}]}}");
  const Json::Value root = RoundTripParse(BuildProjectFileText(*plain, 0, 0));
  EXPECT_TRUE(root["timeline"]["tracks"][1]["telements"][0]["attributesAudioControlPoints"].isNull());
  EXPECT_EQ(0, root["timeline"]["tracks"][1]["telements"][0]["seperatedFlag"].asInt());
}

TEST_F(ProjectRoundTripTest, HandWrittenCaptionAttributes) {
  const struct {
    std::string attributes;
    std::string want;
  } cases[] = {
      {"", "text=\"\" runs"},
      {", \"attributes\": 5", "text=\"\" runs"},
      {", \"attributes\": {\"text\": 5, \"textAttribute\": [{\"name\": 1, \"rangeStart\": 1, \"rangeEnd\": 1}]}",
       "text=\"\" runs"},
      {", \"attributes\": {\"text\": \"ab\\r\\ncd\", \"textAttribute\": null}", "text=\"ab|cd\" runs"},
      {", \"attributes\": {\"text\": \"ab\\r\\ncd\", \"textAttribute\": {\"name\": 1}}", "text=\"ab|cd\" runs"},
      // Runs: unknown kinds are ignored, ranges stop at the text's ends, entries that are not
      // objects are skipped, missing numbers are 0.
      {", \"attributes\": {\"text\": \"ab\\r\\ncd\", \"textAttribute\": [{\"name\": 7, \"rangeStart\": 1, "
       "\"rangeEnd\": 4}, {\"name\": 1, \"rangeStart\": 3, \"rangeEnd\": 99}, {\"name\": 2, \"rangeStart\": -5, "
       "\"rangeEnd\": 1}, \"bold\", {\"name\": 3, \"rangeEnd\": 2}]}",
       "text=\"ab|cd\" runs 1:3-4 2:1-1 3:1-2"},
      // A lone line feed does not make a paragraph of its own.
      {", \"attributes\": {\"text\": \"a\\nb\"}", "text=\"ab|\" runs"},
  };
  for (const auto& c : cases) {
    const std::string text =
        "{\"timeline\": {\"tracks\": [{\"isvirtual\": 1}, {\"count\": 1, \"telements\": [{\"_type\": \"CAPTION\", "
        "\"begintimestamp\": 30, \"duration\": 60" + c.attributes + "}]}]}}";
    auto loaded = Reload(text);
    ASSERT_EQ(1, loaded->GetTrack(1)->GetChildCount()) << c.attributes;
    const std::string line = RoundTripDescribeClip(*loaded->GetTrack(1)->GetChildren()[0], false);
    EXPECT_EQ("CAPTION 30-90 in 0-0 " + c.want + " selected=0 active=0", line) << c.attributes;
  }
}

TEST_F(ProjectRoundTripTest, HandWrittenPlacementAndLayers) {
  const std::string photo = "\"_type\": \"IMAGE\", \"duration\": 90, \"attributesMediaFile\": {\"filename\": "
                            "\"/media/photo.png\"}";
  const struct {
    std::string entry;
    std::vector<std::string> want;  // parts of the clip's line, in order
  } cases[] = {
      // Rotation is kept within -180 - 180 degrees; missing members are 0.
      {photo + ", \"attributesImage\": {\"rotation\": 270, \"opacity\": 50}",
       {"\"internalzoomden\":0", "\"opacity\":50,\"rotation\":180.0", "\"matrix_11\":0.0"}},
      {photo + ", \"attributesImage\": {\"rotation\": -1000.5}", {"\"rotation\":-180.0"}},
      // A value outside its filter's range takes the default; a row without a whole-number kind,
      // or an entry that is not an object, is left out; unknown keys are ignored.
      {photo + ", \"attributesLayers\": [{\"layertype\": 110, \"layerproperties\": [{\"begintimestamp\": 10, "
               "\"entimestamp\": 20, \"radius\": 500, \"angle\": 45, \"shape\": 3}]}, {\"layertype\": \"blur\"}, 7, "
               "{\"layertype\": 1.5}]",
       {"\n    layer 110 {\"angle\":45,\"begintimestamp\":10,\"blurtype\":0,\"entimestamp\":20,\"leftdock\":0,"
        "\"radius\":20,\"rightdock\":0}"}},
      {photo + ", \"attributesLayers\": 5", {"photo.png unavailable=0 image="}},
      // A clip without placement ignores it; one without a layer controller gets one for its layers.
      {"\"_type\": \"CAPTION\", \"duration\": 30, \"attributesImage\": {\"opacity\": 5}, \"attributesLayers\": "
       "[{\"layertype\": 105}]",
       {"CAPTION 0-30 in 0-0 text=\"\" runs selected=0 active=0\n    layer 105"}},
  };
  for (const auto& c : cases) {
    const std::string text = "{\"timeline\": {\"tracks\": [{\"isvirtual\": 1}, {\"count\": 1, \"telements\": [{" +
                             c.entry + "}]}]}}";
    auto loaded = Reload(text);
    ASSERT_EQ(1, loaded->GetTrack(1)->GetChildCount()) << c.entry;
    const std::string line = RoundTripDescribeClip(*loaded->GetTrack(1)->GetChildren()[0]);
    size_t at = 0;
    for (const std::string& part : c.want) {
      at = line.find(part, at);
      ASSERT_NE(std::string::npos, at) << part << "\n  in " << line << "\n  from " << c.entry;
    }
    if (c.entry.find("CAPTION") != std::string::npos) {
      EXPECT_EQ(c.want[0], line);
    }
  }
}

TEST_F(ProjectRoundTripTest, OpenedProjectStartsItsMediaWork) {
  ASSERT_FALSE(RoundTripTone().empty());
  CRefHandle<CMediaInfo> tone(new CAudioInfo(RoundTripWide(RoundTripTone())));
  ASSERT_TRUE(tone->Probe());
  tone->SetMediaId(4);
  tone->SetState(CMediaInfo::StateReady);
  doc->GetMediaInfoManager()->AddItems({tone});
  // A video without sound: a thumbnail, no levels.
  CRefHandle<CMediaInfo> mute(new CVideoInfo(u"/media/mute.mp4"));
  mute->SetMediaId(5);
  mute->SetState(CMediaInfo::StateReady);
  doc->GetMediaInfoManager()->AddItems({mute});

  NewProject(2);
  CTVideo* talk = Talk(doc->GetTrack(1), Sec(0), Sec(1));
  talk->SetInternalBegin(Sec(0, 6));
  auto* silent = static_cast<CTVideo*>(AddClip(doc->GetTrack(1), 5, Sec(2), Sec(3)));
  auto* song = static_cast<CTAudio*>(AddClip(doc->GetTrack(2), 4, Sec(0), Sec(1)));
  // The sound separated from the video plays the video's sound part.
  auto* separated = new CTAudio(doc->GetTrack(2), doc->GetMediaInfoManager()->FindById(kTalkId));
  CTElementHandle held(separated);
  separated->SetId(doc->NextElementId());
  separated->SetBegin(Sec(2));
  separated->SetEnd(Sec(3));
  separated->SetInternalEnd(Sec(1));
  doc->GetTrack(2)->AddChild(held);
  // The sound items have not been analysed: the clips' workers (started when the clips were
  // added) wait until the opened project queues them.
  EXPECT_EQ(0, talk->AreLevelsComplete());
  EXPECT_EQ(0, song->AreLevelsComplete());

  auto* frames = new CRoundTripFrameWorker();
  doc->GetMediaInfoManager()->SetFrameRequestWorker(std::unique_ptr<IFrameRequestWorker>(frames));
  doc->StartMediaDecoding();
  {
    std::lock_guard<std::mutex> hold(frames->lock);
    ASSERT_EQ(2u, frames->requests.size());
    EXPECT_EQ(kTalkId, frames->requests[0].mediaId);
    EXPECT_EQ(6, frames->requests[0].frames) << "the frame at the clip's in-point";
    EXPECT_EQ(talk->GetId(), frames->requests[0].elementId);
    EXPECT_EQ(silent->GetId(), frames->requests[1].elementId);
  }
  EXPECT_FALSE(silent->HasWaveformThread());
  // Generous: the two one-second sounds decode in a fraction of that.
  for (CTAudioStream* clip :
       {static_cast<CTAudioStream*>(talk), static_cast<CTAudioStream*>(song), static_cast<CTAudioStream*>(separated)}) {
    for (int i = 0; i < 3000 && !clip->AreLevelsComplete(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(1, clip->AreLevelsComplete());
    EXPECT_FALSE(clip->GetVolumeLine()->GetLevels().empty());
  }
}

}  // namespace
