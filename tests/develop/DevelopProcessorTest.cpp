// The develop entry and the processor's run: the entry's rules, construction and teardown, the
// source setter's cache rules, progress shares, cancelling at every stage, stage marks and the
// change detection between runs.
#include <algorithm>
#include <limits>
#include <vector>

#include "ApplyDevelopProcessing.h"
#include "DevelopProcessor.h"
#include "DevelopSettingsChecks.h"
#include "develop/DevelopTestSupport.h"
#include "develop/ProcessorTestSupport.h"

namespace {

class DevelopProcessorTest : public DevelopTest {};

// Compares size, bit depth and pixel bytes, but neither format nor attribute word, so two images
// with different stage marks can still be equal. A null handle on either side gives false: a run
// that produced nothing cannot pass as equal to another that also produced nothing.
bool SamePixels(const CDIBHandle& a, const CDIBHandle& b) {
  if (a.IsNull() || b.IsNull() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
      a->GetBitCount() != b->GetBitCount())
    return false;
  // Only the bytes that belong to pixels are compared, 12 * 3 = 36 for a 12 pixel wide 24-bit row,
  // so whatever a row may hold after its last pixel does not matter.
  const size_t bytes = size_t(a->GetWidth()) * size_t(a->GetBitCount() / 8);
  for (int y = 0; y < a->GetHeight(); ++y)
    if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0) return false;
  return true;
}

// Each column and each row has its own values, so a shifted or resized result shows up. The
// factors keep every value inside a byte: the largest are 20 * 11 = 220 and 30 * 7 = 210, and the
// third channel falls to 200 - 110 = 90.
CDIBHandle Photo() {
  return MakeImage24(12, 8, [](int x, int y, BYTE* p) {
    p[0] = BYTE(20 * x);
    p[1] = BYTE(30 * y);
    p[2] = BYTE(200 - 10 * x);
  });
}

// Runs the develop entry and returns what it put into the output handle, which stays null when it
// delivered nothing. An empty settings string is passed on as a null pointer, so callers can test
// "no settings" apart from Settings({}), a text without elements. The reduction to 24 bits is on
// unless a caller passes reduce 0.
CDIBHandle Develop(CDIBHandle source, int32_t raw, const RAWRenderInput& input, const std::u16string& settings,
                   const float* multipliers = nullptr, int32_t reduce = 1, FilterProgressCallback progress = nullptr,
                   void* data = nullptr, LPCWSTR curves = nullptr) {
  CDIBHandle out;
  ApplyDevelopProcessing(out, source, raw, multipliers, input, curves, settings.empty() ? nullptr : settings.c_str(), 1.0,
                         progress, data, 1, reduce);
  return out;
}

TEST_F(DevelopProcessorTest, PhotosWithoutSettingsComeBackAsTheyWere) {
  const CDIBHandle photo = Photo();
  RAWRenderInput garbage;  // a photo ignores all of the RAW input
  garbage.MosaicPattern = kStoredRGGB;
  garbage.ColorPlanes = 3;
  garbage.Orientation = 90;
  const float multipliers[4] = {5.0f, 0.1f, 3.0f, 1.0f};
  for (const std::u16string& text : {std::u16string(), Settings({})}) {
    // First the plain call, then the same photo with RAW values that do not fit it. Both must give
    // the source pixels, which holds only if the entry leaves the RAW input, multipliers and
    // camera curves unread for a non-RAW source.
    CDIBHandle out = Develop(photo, 0, RAWRenderInput(), text);
    EXPECT_TRUE(SamePixels(out, photo));
    out = Develop(photo, 0, garbage, text, multipliers, 1, nullptr, nullptr, u"<command><parameters/></command>");
    EXPECT_TRUE(SamePixels(out, photo));
  }
  // Neutral tone settings change nothing; a crop and a vignette develop.
  EXPECT_TRUE(SamePixels(Develop(photo, 0, RAWRenderInput(), Settings({Int("Exposure.Active", 1)})), photo));
  // The right edge is a share of the width, so 0.5 of 12 columns leaves 6. The edges the text does
  // not name keep the full image, hence the unchanged height of 8.
  const CDIBHandle cropped =
      Develop(photo, 0, RAWRenderInput(), Settings({Int("Crop.Active", 1), Float("Crop.Right", "0.5")}));
  ASSERT_FALSE(cropped.IsNull());
  EXPECT_EQ(cropped->GetWidth(), 6);
  EXPECT_EQ(cropped->GetHeight(), 8);
  const CDIBHandle corrected =
      Develop(photo, 0, RAWRenderInput(), Settings({Int("Vignette.Active", 1), Int("Vignette.Strength", 20)}));
  ASSERT_FALSE(corrected.IsNull());
  EXPECT_FALSE(SamePixels(corrected, photo));
}

TEST_F(DevelopProcessorTest, RawResultsAreOpaqueAndReducedOnRequest) {
  const RAWDevelopSource s = MakeRawSource();
  const float neutral[4] = {1, 1, 1, 1};
  // With reduce 0 the 16-bit result comes back as developed; the second call below differs only in
  // reduce 1 and must arrive as 24-bit.
  CDIBHandle deep = Develop(MakeMosaic(16, 12, 20000, 20000, 20000), 1, s.RAWInput, u"", neutral, 0);
  ASSERT_FALSE(deep.IsNull());
  EXPECT_EQ(deep->GetFormat(), DIB_FORMAT_RGBA64);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Pixel64(deep, x, y)[3], 65535);
  CDIBHandle reduced = Develop(MakeMosaic(16, 12, 20000, 20000, 20000), 1, s.RAWInput, u"", neutral, 1);
  ASSERT_FALSE(reduced.IsNull());
  EXPECT_EQ(reduced->GetFormat(), DIB_FORMAT_BGR24);
  // The reduction kept the stage marks.
  EXPECT_EQ(reduced->GetAttributes() & DevelopMarkDemosaiced, DWORD(DevelopMarkDemosaiced));
  // A RAW image's clone strokes are replayed in the repair space.
  const CDIBHandle cloned = Develop(MakeMosaic(16, 12, 20000, 20000, 20000), 1, s.RAWInput,
                                    Settings({Int("CloneHeal.Active", 1), Int("CloneHealBrushes.NumStrokes", 1),
                                              String("CloneHealBrushes.[0]", "1, 0.4,0.4, 0.02, 0.5, 0, 0.3,0.3, 0.4,0.4, 0")}),
                                    neutral);
  ASSERT_FALSE(cloned.IsNull());
  // The mosaic is flat, so copying one spot over another would not change a pixel worth testing.
  // The stage mark is what proves that the strokes were run.
  EXPECT_EQ(cloned->GetAttributes() & DevelopMarkCloneHeal, DWORD(DevelopMarkCloneHeal));
}

TEST_F(DevelopProcessorTest, CameraToneCurveTexts) {
  auto curve = [](const std::vector<std::pair<const char*, int>>& values) {
    std::vector<std::u16string> v;
    for (auto& [key, value] : values) v.push_back(Int(key, value));
    return Settings(v);
  };
  std::vector<std::pair<const char*, int>> good = {{"CurveControlWidthEx", 100}, {"CurveControlHeightEx", 100},
                                                   {"NumRGBNodesEx", 3},         {"NumRedNodesEx", 2},
                                                   {"NumGreenNodesEx", 2},       {"NumBlueNodesEx", 2},
                                                   {"RGBNodesExX0", 0},          {"RGBNodesExY0", 100},
                                                   {"RGBNodesExX1", 50},         {"RGBNodesExY1", 30},
                                                   {"RGBNodesExX2", 100},        {"RGBNodesExY2", 0}};
  // The strings live here because the table holds plain char pointers into them. The list has to
  // be complete before the first c_str() is taken: a later push_back could move the strings and
  // leave the table's keys dangling.
  std::vector<std::string> channelKeys;
  for (const char* c : {"Red", "Green", "Blue"})
    for (const char* suffix : {"NodesExX0", "NodesExY0", "NodesExX1", "NodesExY1"}) channelKeys.push_back(std::string(c) + suffix);
  // The suffixes repeat as X0, Y0, X1, Y1, so i % 4 picks the part: index 5 is GreenNodesExY0,
  // remainder 1, value 100. Each channel thus runs from (0, 100) to (100, 0), a straight line once
  // the y axis is turned over.
  for (size_t i = 0; i < channelKeys.size(); ++i) good.push_back({channelKeys[i].c_str(), i % 4 == 1 ? 100 : i % 4 == 2 ? 100 : 0});
  auto with = [&](const char* key, int value) {
    auto v = good;
    for (auto& [k, val] : v)
      if (std::string(k) == key) val = value;
    return v;
  };
  // The expected value serves twice, as the reader's return value and as the presence flag it
  // stores in the source record.
  struct Case {
    const char* name;
    std::u16string text;
    int32_t present;
  };
  auto without = [&](const char* key) {
    std::vector<std::pair<const char*, int>> v;
    for (auto& e : good)
      if (std::string(e.first) != key) v.push_back(e);
    return v;
  };
  // Apart from the two texts that hold no curve at all, each refused text is the good one spoiled
  // in a single place, so a failure points at the one rule it breaks.
  const Case cases[] = {{"good", curve(good), 1},
                        {"no text", u"", 0},
                        {"not XML", u"<command", 0},
                        {"width 0", curve(with("CurveControlWidthEx", 0)), 0},
                        {"one red node", curve(with("NumRedNodesEx", 1)), 0},
                        {"257 nodes", curve(with("NumRGBNodesEx", 257)), 0},
                        {"first node without its y", curve(without("RGBNodesExY0")), 0}};
  for (const Case& c : cases) {
    RAWDevelopSource s;
    EXPECT_EQ(ReadRAWToneCurves(CString(c.text.c_str()), s), c.present) << c.name;
    EXPECT_EQ(s.RAWCurvesPresent, c.present) << c.name;
    // A refused text must leave every curve at its default. A reader that stored nodes while still
    // checking would leave some of them behind and fail here.
    if (!c.present) {
      for (const RAWToneCurve& k : s.RAWCurves) EXPECT_TRUE(k == RAWToneCurve()) << c.name;
      continue;
    }
    const RAWToneCurve& rgb = s.RAWCurves[RAWDevelopSource::CurveRGB];
    ASSERT_EQ(rgb.NodeCount, 3);
    // Nodes are scaled by the control's size: x is 50 / 100 = 0.5, and y is 1 - 30 / 100 = 0.7.
    // The first node's 100 becomes 1 - 1 = 0.
    EXPECT_DOUBLE_EQ(rgb.X[1], 0.5);
    EXPECT_DOUBLE_EQ(rgb.Y[1], 0.7);  // the text's y axis points down
    EXPECT_DOUBLE_EQ(rgb.Y[0], 0.0);
  }
}

TEST_F(DevelopProcessorTest, ConstructionAndTeardown) {
  // Both references are declared outside the block so that they outlive the processor and can show
  // what its destructor released.
  CloneHealCacheRef kept;
  CDIBHandle cached = Mask();
  {
    std::unique_ptr<CDevelopProcessor> processor;
    CDevelopProcessor::Create(processor);
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->SupportedFormats, (std::vector<int32_t>{40, 48, 72, 80}));
    EXPECT_EQ(processor->AlphaMode, 3);
    EXPECT_FALSE(processor->CanRunInBands());
    EXPECT_TRUE(processor->GetKeptParams().IsEqual(CDevelopParams(0)));
    EXPECT_EQ(processor->CloneHealCache().GetCount(), 1);
    EXPECT_NE(processor->GetDarkeningCounts(), nullptr);
    EXPECT_NE(processor->GetBrighteningCounts(), nullptr);
    EXPECT_EQ(processor->GetToneCurveTable(), nullptr);
    EXPECT_EQ(processor->IsLightAnalysisValid(), 0);
    kept = processor->CloneHealCache();
    // Every slot shares one image, so each adds exactly one to its count. The base count is 2
    // without the processor, and finding 2 again after the block shows that no slot kept its
    // reference.
    for (int slot = 0; slot < CDevelopProcessor::CacheSlots; ++slot) processor->CacheSlot(slot) = cached;
    EXPECT_EQ(cached.GetRefCount(), 2 + CDevelopProcessor::CacheSlots);
  }
  // The processor let go of its references: the shared clone/heal cache lives on with its last one.
  EXPECT_EQ(kept.GetCount(), 1);
  EXPECT_FALSE(kept.IsNull());
  EXPECT_EQ(cached.GetRefCount(), 2);
}

TEST_F(DevelopProcessorTest, TheSourceSetterDropsWhatTheNewRecordMakesStale) {
  // kept is indexed by cache slot: true means that the slot still holds its image after the source
  // was set.
  struct Case {
    int32_t mode;
    bool kept[6];
  };
  const Case cases[] = {{0, {0, 0, 0, 0, 0, 0}},
                        {2, {0, 0, 1, 1, 0, 1}},
                        {3, {1, 1, 0, 0, 0, 0}},
                        {4, {0, 0, 0, 0, 1, 1}}};
  // A new processor for each mode keeps the cases apart: the change is from a fresh processor's
  // record to one that sets nothing but the mode.
  for (const Case& c : cases) {
    CDevelopProcessor processor;
    for (int slot = 0; slot < 6; ++slot) processor.CacheSlot(slot) = Mask();
    RAWDevelopSource record;
    record.RenderMode = c.mode;
    processor.SetSource(record);
    for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(!processor.CacheSlot(slot).IsNull(), c.kept[slot]) << c.mode << " slot " << slot;
  }
  // A new source rectangle drops slots 2, 4 and 5 whatever the mode.
  CDevelopProcessor processor;
  RAWDevelopSource record;
  record.RenderMode = 2;
  processor.SetSource(record);
  // The slots are filled after the mode has been set, so the second SetSource differs from the
  // first in the rectangle alone. Mode 2 by itself keeps slots 2, 3 and 5, as the table shows, so
  // losing 2 and 5 here is the rectangle's doing.
  for (int slot = 0; slot < 6; ++slot) processor.CacheSlot(slot) = Mask();
  record.SourceRect = RECT{0, 0, 4, 4};
  processor.SetSource(record);
  EXPECT_TRUE(processor.CacheSlot(2).IsNull());
  EXPECT_FALSE(processor.CacheSlot(3).IsNull());
  EXPECT_TRUE(processor.CacheSlot(5).IsNull());
}

// Records each progress call and can cancel one of them. Report is static so that it can be passed
// as a plain callback; the data pointer must lead to a log that outlives the run.
struct ProgressLog {
  std::vector<int32_t> percents;
  int32_t cancelAt = -1;  // the call that answers 0
  static int32_t Report(void* data, int32_t done, int32_t total) {
    ProgressLog* log = static_cast<ProgressLog*>(data);
    EXPECT_EQ(total, 100);
    log->percents.push_back(done);
    // The call is recorded before it is compared, so cancelAt counts from 1. The default of -1
    // matches no size and lets the run finish.
    return int32_t(log->percents.size()) == log->cancelAt ? 0 : 1;
  }
};

// A RAW develop with every stage of the chain that the entry can run: demosaic, lens warp, the
// two tone passes, red eye, denoise and sharpening.
CDIBHandle RunRaw(ProgressLog* log, double start = 0.0, double end = 1.0) {
  RAWDevelopSource s = MakeRawSource();
  // The radial term gives the lens warp something to do.
  s.RAWInput.RenderParams.LensWarp.fRadParams[0][1] = -0.02;
  CDevelopProcessor processor;
  processor.SetSource(s);
  CDevelopParams p(1);
  p.NoiseReduction->Active = 1;
  p.NoiseReduction->Luma = 0.4;
  p.RedEye->Active = 1;
  p.Progress = log ? &ProgressLog::Report : nullptr;
  p.ProgressData = log;
  p.ProgressStart = start;
  p.ProgressEnd = end;
  CDIBHandle out;
  processor.Apply(out, MakeMosaic(48, 40, 30000, 20000, 12000), &p);
  return out;
}

// The range is given as fractions and reported in percent, so 0.2 to 0.6 has to arrive as 20 to
// 60. A stage that reported its own 0 to 100 would leave these bounds.
TEST_F(DevelopProcessorTest, StagesShareTheCallersProgressRange) {
  ProgressLog log;
  CDIBHandle out = RunRaw(&log, 0.2, 0.6);
  ASSERT_FALSE(out.IsNull());
  ASSERT_FALSE(log.percents.empty());
  for (int32_t p : log.percents) {
    EXPECT_GE(p, 20);
    EXPECT_LE(p, 60);
  }
  // The denoise and sharpening come last, with the top of the range.
  EXPECT_GE(*std::max_element(log.percents.begin(), log.percents.end()), 55);
}

// An uncancelled run first counts the progress calls. The later runs develop the same input, so
// call k means the same point in each of them.
TEST_F(DevelopProcessorTest, CancellingAtAnyProgressCallEndsWithNothing) {
  ProgressLog count;
  ASSERT_FALSE(RunRaw(&count).IsNull());
  const int32_t calls = int32_t(count.percents.size());
  ASSERT_GT(calls, 3);
  // The first calls (demosaic), then a sample through the tone passes, red eye and detail.
  std::vector<int32_t> at = {1, 2, 3, calls};
  // About twelve further calls are sampled. With 100 calls the step is 8 and k runs 4, 12, up to
  // 92. The minimum step of 1 keeps the loop moving when there are fewer than 12 calls.
  for (int32_t k = 4; k < calls; k += std::max(1, calls / 12)) at.push_back(k);
  for (int32_t k : at) {
    ProgressLog log;
    log.cancelAt = k;
    EXPECT_TRUE(RunRaw(&log).IsNull()) << "cancelled at call " << k << " of " << calls;
  }
  // The live images are checked when the test ends: nothing of the cancelled runs is left.
}

TEST_F(DevelopProcessorTest, StageMarksKeepStagesFromRunningTwice) {
  const RAWDevelopSource s = MakeRawSource();
  CDevelopProcessor processor;
  processor.SetSource(s);
  const CDevelopParams p(0);
  // The whole image: an image already demosaiced comes back as it is.
  CDIBHandle marked = MakeMosaic(16, 12, 30000, 20000, 12000), out;
  marked->AddAttributes(DevelopMarkDemosaiced);
  // The mark alone decides: these pixels are still a mosaic, and yet the whole-image call has to
  // hand back the same image.
  processor.DemosaicRegion(out, marked, marked->GetRect(), p, 1, 1);
  EXPECT_TRUE(out == marked);
  // A region is copied out with its attribute word and demosaiced all the same.
  processor.DemosaicRegion(out, marked, RECT{2, 2, 14, 10}, p, 1, 0);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(out->GetWidth(), 12);
  EXPECT_EQ(out->GetHeight(), 8);
  EXPECT_NE(Pixel64(out, 5, 3)[0], 0);  // every photosite has its red now
  EXPECT_NE(Pixel64(out, 5, 3)[2], 0);
  // Cancelled while the region is copied: nothing.
  ProgressLog log;
  log.cancelAt = 1;
  CDevelopParams cancelling(0);
  cancelling.Progress = &ProgressLog::Report;
  cancelling.ProgressData = &log;
  EXPECT_TRUE(processor.DemosaicRegion(out, marked, RECT{0, 0, 16, 12}, cancelling, 1, 0).IsNull());

  // A develop's result carries its lens warp mark: developing it again does not warp it twice.
  RAWDevelopSource warped = s;
  warped.RAWInput.RenderParams.LensWarp.fRadParams[0][1] = -0.2;
  CDIBHandle once, twice, plain;
  CDevelopProcessor first;
  first.SetSource(warped);
  first.Apply(once, MakeMosaic(16, 12, 30000, 20000, 12000), const_cast<CDevelopParams*>(&p));
  ASSERT_FALSE(once.IsNull());
  EXPECT_EQ(once->GetAttributes() & DevelopMarkLensWarp, DWORD(DevelopMarkLensWarp));
  // An uneven image, so that a warp would move visible values. The largest, 3000 * 15 = 45000,
  // still fits 16 bits.
  auto ramp = [](int x, int y, WORD* q) {
    q[0] = WORD(3000 * x);
    q[1] = WORD(4000 * y);
    q[2] = WORD(1500 * (x + y));
    q[3] = 0;
  };
  CDIBHandle linear = MakeImage64(16, 12, ramp);
  linear->AddAttributes(DevelopMarkDemosaiced | DevelopMarkLensWarp);
  CDIBHandle copy = MakeImage64(16, 12, ramp);
  copy->AddAttributes(DevelopMarkDemosaiced);
  CDevelopProcessor second, third;
  // The second processor has the warp terms but an image marked as warped; the third has the
  // unchanged source and an unmarked image. Equal pixels mean that the mark made the second one
  // skip its warp.
  second.SetSource(warped);
  second.Apply(twice, linear, const_cast<CDevelopParams*>(&p));
  third.SetSource(s);
  third.Apply(plain, copy, const_cast<CDevelopParams*>(&p));
  EXPECT_TRUE(SamePixels(twice, plain));

  // A warp whose terms cannot be carried out is not run, and the result does not claim it.
  RAWDevelopSource broken = s;
  // A NaN stands for terms that cannot be carried out. The result has to equal a develop without
  // them and must not carry the mark, since a later develop would take the warp as done.
  broken.RAWInput.RenderParams.LensWarp.fRadParams[0][1] = std::numeric_limits<double>::quiet_NaN();
  CDIBHandle unwarped, reference;
  CDevelopProcessor fourth, fifth;
  fourth.SetSource(broken);
  fourth.Apply(unwarped, MakeMosaic(16, 12, 30000, 20000, 12000), const_cast<CDevelopParams*>(&p));
  ASSERT_FALSE(unwarped.IsNull());
  EXPECT_EQ(unwarped->GetAttributes() & DevelopMarkLensWarp, 0u);
  fifth.SetSource(s);
  fifth.Apply(reference, MakeMosaic(16, 12, 30000, 20000, 12000), const_cast<CDevelopParams*>(&p));
  EXPECT_TRUE(SamePixels(unwarped, reference));
}

TEST_F(DevelopProcessorTest, ChangeDetectionDropsExactlyTheStaleCaches) {
  // Each case makes one change to default settings and lists, by slot, which caches survive it and
  // whether the light analysis stays valid.
  struct Case {
    const char* name;
    std::function<void(CDevelopParams&)> change;
    bool kept[6];
    bool lightAnalysisKept;
  };
  const Case cases[] = {
      {"nothing", [](CDevelopParams&) {}, {1, 1, 1, 1, 1, 1}, true},
      {"exposure", [](CDevelopParams& p) { p.Exposure->Exposure = 0.5; }, {0, 0, 0, 0, 0, 0}, true},
      // Slots 0 and 1 go with the defringe radius only for RAW sources.
      {"defringe radius", [](CDevelopParams& p) { p.ChromaticAberration->nDefringeRadius = 3; }, {1, 1, 0, 0, 0, 0}, true},
      {"sharpening", [](CDevelopParams& p) { p.Sharpening->Amount = 20; }, {0, 0, 1, 1, 1, 1}, true},
      {"rotation", [](CDevelopParams& p) { p.Rotation->Active = 1; }, {1, 0, 0, 0, 0, 0}, false},
  };
  const CDIBHandle working = MakeFlat64(8, 8, 100, 100, 100);
  for (const Case& c : cases) {
    CDevelopProcessor processor;
    CDevelopParams p(0);
    processor.DetectParameterChanges(p, working);  // keeps the sizes of this image
    // A light analysis made for these settings.
    processor.LocalContrast().PrepareLocalLevels(MakeImage24(8, 8, [](int, int, BYTE* q) { q[0] = q[1] = q[2] = 90; }), 2, 2,
                                                 1, 2, 0, nullptr, nullptr, 0.0f, 1.0f, nullptr);
    ASSERT_EQ(processor.AnalyzeLightingImage(MakeImage24(8, 8, [](int, int, BYTE* q) { q[0] = q[1] = q[2] = 90; }), p), 1);
    // The slots are filled only now because the first detection, which has no earlier sizes to
    // compare with, would have emptied most of them.
    for (int slot = 0; slot < 6; ++slot) processor.CacheSlot(slot) = Mask();
    // Starts from the same defaults as p, so the change applied next is the only difference that
    // the second detection can find.
    CDevelopParams changed(0);
    c.change(changed);
    processor.DetectParameterChanges(changed, working);
    for (int slot = 0; slot < 6; ++slot)
      EXPECT_EQ(!processor.CacheSlot(slot).IsNull(), c.kept[slot]) << c.name << " slot " << slot;
    EXPECT_EQ(processor.IsLightAnalysisValid() != 0, c.lightAnalysisKept) << c.name;
  }
  // The first run after a reset sees new sizes: every slot goes but the cached-tone slot 3, which
  // only changed settings drop.
  CDevelopProcessor processor;
  processor.ResetCaches();
  for (int slot = 0; slot < 6; ++slot) processor.CacheSlot(slot) = Mask();
  processor.DetectParameterChanges(CDevelopParams(0), working);
  // Slot 3 is the one expected to survive: the settings equal those of the reset processor, and
  // new sizes alone do not touch it.
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(processor.CacheSlot(slot).IsNull(), slot != 3) << slot;
  // Detection also stores the sizes it saw, here the working image's width of 8, for the next run
  // to compare with.
  EXPECT_EQ(processor.GetKeptWorkingSize().cx, 8);
}

}  // namespace
