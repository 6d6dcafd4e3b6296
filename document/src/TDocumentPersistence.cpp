// The document's share of the project file: on save the media bin and the "timeline"; on load the
// whole root: project flags, canvas, the application's caption defaults, media bin and tracks.
#include <json/json.h>

#include <utility>

#include <algorithm>

#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CaptionOptions.h"
#include "MediaInfoManager.h"
#include "MultiLanguage.h"
#include "Options.h"
#include "ProjectLoadProgress.h"
#include "TDocument.h"
#include "TTrack.h"
#include "Utf.h"

namespace {

// Does nothing without a progress object or without a callback in it, so callers need no check of
// their own. The text is looked up in the application's language, and the given wording is shown
// as it stands when no language service exists.
void PersistenceReport(const CProjectLoadProgress* progress, LPCWSTR key, LPCWSTR text, int percent) {
  if (!progress || !progress->report) return;
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  const CString shown = language ? language->GetString(u"Deserialization", key, text) : CString(text);
  progress->Report(shown, percent);
}

// Booleans count because jsoncpp's asInt and asUInt turn them into 0 or 1. A missing member reads
// as null and fails the test, so it works as a check for presence too.
bool PersistenceIsNumber(const Json::Value& value) { return value.isNumeric() || value.isBool(); }

// r | g << 8 | b << 16, each component cut to its low byte.
COLORREF PersistenceColour(const Json::Value& colour) {
  // Call it after PersistenceHasColour. A component of 300 becomes 44 (300 - 256), but a negative
  // one makes asUInt throw before the mask applies.
  return RGB(colour["r"].asUInt() & 0xFF, colour["g"].asUInt() & 0xFF, colour["b"].asUInt() & 0xFF);
}

bool PersistenceHasColour(const Json::Value& colour) {
  return colour.isObject() && PersistenceIsNumber(colour["r"]) && PersistenceIsNumber(colour["g"]) &&
         PersistenceIsNumber(colour["b"]);
}

// Members are treated in two ways: preset, size, background colour and scale keep the document's
// value when the file lacks them, while a missing lock ratio reads as false and is switched off.
void PersistenceReadCanvas(const Json::Value& canvas, CCanvasDimensionSettings& settings) {
  if (!canvas.isObject()) return;
  if (PersistenceIsNumber(canvas["dimensionpreset"])) settings.SetDimensionPreset(canvas["dimensionpreset"].asInt());
  // A display area of no pixels (or a missing size) keeps the size the document had.
  const int32_t width = canvas["width"].asInt();
  const int32_t height = canvas["height"].asInt();
  if (width > 0 && height > 0) settings.SetSize(width, height);
  settings.SetLockRatio(canvas["lockratio"].asBool() ? 1 : 0);
  if (PersistenceHasColour(canvas["backgroundcolor"]))
    settings.SetBackgroundColor(PersistenceColour(canvas["backgroundcolor"]));
  const Json::Value& scale = canvas["scale"];
  // The scale is replaced as a whole or not at all. Once the object exists, a member missing from
  // it becomes 0, or an empty text, instead of keeping the earlier setting.
  if (scale.isObject()) {
    settings.SetScaleFit(scale["scalefitchecked"].asBool() ? 1 : 0);
    const Json::Value& text = scale["scaletext"];
    settings.SetScale(scale["scaletype"].asInt(), scale["scalevalue"].asInt(),
                      text.isString() ? CString(Utf8ToUtf16(text.asString()).c_str()) : CString());
  }
}

// Only the members the file really holds are applied: a project without caption attributes, or
// with broken ones, leaves the user's caption defaults as they are.
void PersistenceReadCaptionAttributes(const Json::Value& attributes, COptions* store) {
  if (!attributes.isObject() || !store) return;
  CLockedOptionsRef ref = store->GetCaptionOptions();
  // Held until the function returns, so all the setters below run under one lock. It is declared
  // after the reference it locks and is therefore destroyed before it.
  COptionsLock lock(ref);
  auto* options = dynamic_cast<CCaptionOptions*>(lock.Get());
  if (!options) return;
  const Json::Value& font = attributes["fontname"];
  if (font.isString()) options->SetFontType(CString(Utf8ToUtf16(font.asString()).c_str()));
  // isIntegral also accepts a whole number stored as a double: 24.0 passes, 24.5 does not. The
  // range is tested on the 64-bit value first, so 4000000000 is skipped here, where asInt would
  // throw.
  if (attributes["fontsize"].isIntegral() && attributes["fontsize"].asInt64() > 0 &&
      attributes["fontsize"].asInt64() <= 1000)
    options->SetFontSize(attributes["fontsize"].asInt());
  if (attributes["alignment"].isIntegral()) options->SetAlignmentPreset(attributes["alignment"].asInt());
  if (attributes["position"].isIntegral()) options->SetPosition(attributes["position"].asInt());
  if (attributes["opacity"].isIntegral() && attributes["opacity"].asInt64() >= 0 &&
      attributes["opacity"].asInt64() <= 100)
    options->SetOpacity(attributes["opacity"].asInt());
  if (PersistenceHasColour(attributes["backgroundcolor"]))
    options->SetBkgColor(PersistenceColour(attributes["backgroundcolor"]));
  if (PersistenceHasColour(attributes["foregroundcolor"]))
    options->SetTextColor(PersistenceColour(attributes["foregroundcolor"]));
}

}  // namespace

// Adds only "mediabin" and "timeline" to the root and leaves its other members alone. Times are
// written as frame counts, which LoadJson turns back with FromFrames. LoadJson goes by the length
// of "tracks" and does not read "trackcount".
void CTDocument::SaveJson(Json::Value& root, int32_t zipped) const {
  if (m_pMediaManager)
    m_pMediaManager->SaveMediaBin(root, zipped);
  else
    root["mediabin"] = Json::Value(Json::arrayValue);
  Json::Value timeline(Json::objectValue);
  CTimeStamp playhead;
  GetPlayheadTime(playhead);
  timeline["duration"] = GetDuration().ToFrames();
  timeline["leftselection"] = m_pSelectionStart ? m_pSelectionStart->GetTime().ToFrames() : 0;
  timeline["rightselection"] = m_pSelectionEnd ? m_pSelectionEnd->GetTime().ToFrames() : 0;
  timeline["playhead"] = playhead.ToFrames();
  timeline["trackcount"] = static_cast<int>(m_children.size());
  Json::Value tracks(Json::arrayValue);
  for (const CTElementHandle& child : m_children) {
    Json::Value track(Json::nullValue);
    child->SaveJson(track, zipped);
    tracks.append(std::move(track));
  }
  timeline["tracks"] = std::move(tracks);
  root["timeline"] = std::move(timeline);
}

// A section of the wrong kind is skipped and the document keeps what it had, but a single value of
// the wrong type, such as a text for "duration", makes jsoncpp throw. LoadProject catches that and
// returns false; sections read before the throw stay applied.
void CTDocument::LoadJson(const Json::Value& root, const CProjectLoadProgress* progress, const CString& path) {
  if (!root.isObject()) return;
  const Json::Value& setting = root["projectsetting"];
  // Without "projectsetting" the flag stays as it was; with the section but no "iszip" it is
  // cleared.
  if (setting.isObject()) m_bZipped = setting["iszip"].asBool() ? 1 : 0;

  PersistenceReport(progress, u"IDS_LOAD_PROJECT_CANVAS_SETTING", u"Loading canvas settings...", 2);
  if (!m_pCanvasSettings) m_pCanvasSettings = std::make_shared<CCanvasDimensionSettings>();
  PersistenceReadCanvas(root["canvassetting"], *m_pCanvasSettings);

  PersistenceReport(progress, u"IDS_LOAD_PROJECT_CAPTION_ATTR", u"Loading caption attributes...", 3);
  PersistenceReadCaptionAttributes(root["globalcaptionattributes"], m_pOptions);

  PersistenceReport(progress, u"IDS_LOAD_PROJECT_DECODING_START", u"Start decoding media files...", 4);
  const Json::Value& bin = root["mediabin"];
  // The bin gets the bare callback and its context, so that it can report its own steps between
  // the 4 percent above and the 95 below. Both are null when nobody follows the load.
  if (m_pMediaManager && bin.isArray())
    m_pMediaManager->LoadMediaBin(bin, progress ? progress->report : nullptr, progress ? progress->context : nullptr,
                                  path);
  PersistenceReport(progress, u"IDS_LOAD_PROJECT_DECODING_COMPLETED", u"Decode media files completed.", 95);
  PersistenceReport(progress, u"IDS_LOAD_PROJECT_RECOVER_LAYOUT", u"Start recovering document layout...", 95);

  const Json::Value& timeline = root["timeline"];
  if (!timeline.isObject()) return;
  m_begin = CTimeStamp(0, 0, 30);
  // m_begin has to be set first, because the end is worked out from it. As it is zero, a duration
  // of 300 frames puts the end at frame 300; a negative duration counts as 0.
  m_end = CTimeStamp::Subtract(CTimeStamp::FromFrames(std::max(timeline["duration"].asInt(), 0)), m_begin);
  // Negative positions are raised to 0. When LoadProject is the caller and there is a playhead, it
  // moves both selection ends and the playhead back to zero after this function returns.
  if (m_pSelectionStart) m_pSelectionStart->SetTime(CTimeStamp::FromFrames(std::max(timeline["leftselection"].asInt(), 0)));
  if (m_pSelectionEnd) m_pSelectionEnd->SetTime(CTimeStamp::FromFrames(std::max(timeline["rightselection"].asInt(), 0)));
  if (m_pPlayhead) m_pPlayhead->SetTime(CTimeStamp::FromFrames(std::max(timeline["playhead"].asInt(), 0)));

  const Json::Value& tracks = timeline["tracks"];
  if (!tracks.isArray()) return;
  for (Json::ArrayIndex i = 0; i < tracks.size(); ++i) {
    const Json::Value& entry = tracks[i];
    if (!entry.isObject()) continue;
    // The layout shares the last five percent: the first entry reports 95, the sixth and all later
    // ones 100.
    PersistenceReport(progress, u"IDS_LOAD_PROJECT_LAYOUT_START", u"Loading document layout...",
                      static_cast<int>(std::min<Json::ArrayIndex>(i + 95, 100)));
    // Only the first row may be the virtual track.
    const int32_t isVirtual = m_children.empty() && entry["isvirtual"].asBool() ? 1 : 0;
    CTElementHandle track;
    CreateTrack(track, isVirtual);
    // The track is filled before it joins the document. If an entry throws, its half-read track is
    // never added, while the tracks before it remain.
    track->LoadJson(entry, progress, path);
    AddChild(track);
  }
}
