// The profile library reader: the choice lists (DefID forms, comma splitting, repeated elements,
// missing levels), the index (types, formats, parallel lists), the scale folder per DPI step,
// failures, and the library the program ships.
#include <filesystem>

#include "CodecIdTable.h"
#include "DpiScale.h"
#include "ProduceServices.h"
#include "ProduceTestSupport.h"
#include "ProfileManager.h"
#include "atlimage.h"

namespace {

// The levels that surround the real content in both the index and the profile files. A test body
// supplies what goes inside the innermost one.
const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Envelope><Body><SendRequestResponse><SendRequestResult>";
// Closes the four levels in reverse order. Leaving it out gives a file with unclosed elements,
// which one test below uses.
const char kTail[] = "</SendRequestResult></SendRequestResponse></Body></Envelope>\n";

class ProfileManagerTest : public ProduceTest {
 protected:
  // Runs the common set-up first, then points the library at a folder of the test's own, so a test
  // sees just the files it writes.
  void SetUp() override {
    ProduceTest::SetUp();
    m_program = Folder("program");
    m_app.SetValue(AppProfileProgramFolder, U16(m_program));
  }
  // Profile files lie directly in Profiles, whatever the scale.
  void WriteProfile(const std::string& name, const std::string& body) {
    WriteFile(m_program + "/Profiles/" + name, std::string(kHead) + body + kTail);
  }
  // The index lies one level deeper, in a folder named after the scale, such as 125.
  void WriteIndex(const std::string& scale, const std::string& lib) {
    WriteFile(m_program + "/Profiles/" + scale + "/index.xml", std::string(kHead) + lib + kTail);
  }
  // A format "F" whose video parameters are the given XML.
  bool LoadVideo(const std::string& videoparam, ProduceParameterChoices& choices) {
    // P.xml is written anew for each call and read by a new manager, so nothing is carried over
    // from an earlier load but the choices themselves. They are not reset here, because one test
    // depends on what they held before.
    WriteProfile("P.xml", "<F><Parameter FileExt=\"MKV\"><Videoparam>" + videoparam +
                              "</Videoparam><AudioParam><AudioCodec Value=\"AAC\"/></AudioParam></Parameter></F>");
    CProfileManager manager;
    return manager.LoadFormat(u"F", u"P.xml", choices);
  }
  // Turns the values into UTF-8 strings, so they can be compared with plain literals and printed
  // on failure.
  static std::vector<std::string> Values(const ProduceChoiceList& list) {
    std::vector<std::string> out;
    for (const CString& v : list.values) out.push_back(U8(v));
    return out;
  }
  std::string m_program;
};

TEST_F(ProfileManagerTest, ChoiceListsSplitAtEveryCommaAndBoundTheirPreset) {
  // A repeated element is merged attribute by attribute. In the last row the second VideoCodec
  // brings new values but no DefID, so the 2 of the first one still holds and gives index 1.
  struct Case {
    const char* xml;
    // Splitting trims nothing and drops nothing: "a,b," gives three values, the last one empty. A
    // missing or empty Value gives one empty value, so the list has an entry at index 0.
    std::vector<std::string> values;
    // DefID counts from 1 and the index from 0, so "3" of three values gives 2, and "2x" is read
    // as 2 and gives 1. Zero, negative, unreadable or too large numbers give 0 and are not moved
    // to the nearest end. The smallest 32-bit number is included because subtracting 1 from it
    // would overflow.
    int preset;
  } cases[] = {
      {"<VideoCodec DefID=\"1\" Value=\"\"/>", {""}, 0},
      {"<VideoCodec Value=\"a,,b\"/>", {"a", "", "b"}, 0},
      {"<VideoCodec Value=\"a,b,\"/>", {"a", "b", ""}, 0},
      {"<VideoCodec Value=\" a , b\"/>", {" a ", " b"}, 0},
      {"<VideoCodec DefID=\"2\"/>", {""}, 0},
      {"<VideoCodec DefID=\"0\" Value=\"a,b,c\"/>", {"a", "b", "c"}, 0},
      {"<VideoCodec DefID=\"-2\" Value=\"a,b,c\"/>", {"a", "b", "c"}, 0},
      {"<VideoCodec DefID=\"-2147483648\" Value=\"a,b,c\"/>", {"a", "b", "c"}, 0},
      {"<VideoCodec DefID=\"two\" Value=\"a,b,c\"/>", {"a", "b", "c"}, 0},
      {"<VideoCodec DefID=\"3\" Value=\"a,b,c\"/>", {"a", "b", "c"}, 2},
      {"<VideoCodec DefID=\"4\" Value=\"a,b,c\"/>", {"a", "b", "c"}, 0},
      {"<VideoCodec DefID=\"2x\" Value=\"a,b,c\"/>", {"a", "b", "c"}, 1},
      // Repeated elements: each later attribute overrides the earlier one.
      {"<VideoCodec DefID=\"1\" Value=\"a,b\"/><VideoBitrate/><VideoCodec DefID=\"2\" Value=\"c,d,e\"/>",
       {"c", "d", "e"},
       1},
      {"<VideoCodec DefID=\"2\" Value=\"a,b\"/><VideoCodec Value=\"c,d,e\"/>", {"c", "d", "e"}, 1},
  };
  for (const Case& c : cases) {
    ProduceParameterChoices choices;
    // A clean start for each row, since a preset left by the row before could survive a load
    // without DefID.
    ResetParameterChoices(choices);
    ASSERT_TRUE(LoadVideo(c.xml, choices)) << c.xml;
    EXPECT_EQ(Values(choices.videoCodec), c.values) << c.xml;
    EXPECT_EQ(choices.videoCodec.nDefault, c.preset) << c.xml;
    // Loading sets the current choice to the preset.
    EXPECT_EQ(choices.videoCodec.nCurrent, c.preset) << c.xml;
    EXPECT_EQ(choices.strFileExt, CString(u"MKV"));
    // The audio list is the same in all rows, so faults in the video part must not spill over into
    // it.
    EXPECT_EQ(Values(choices.audioCodec), std::vector<std::string>{"AAC"});
  }
}

TEST_F(ProfileManagerTest, WithoutAnyDefIdThePresetBeforeTheLoadStaysWhileItFits) {
  ProduceParameterChoices choices;
  ResetParameterChoices(choices);
  // Index 2 fits the three values loaded next, so it is kept when the file names no preset.
  choices.videoCodec.nDefault = 2;
  ASSERT_TRUE(LoadVideo("<VideoCodec Value=\"a,b,c\"/>", choices));
  EXPECT_EQ(choices.videoCodec.nDefault, 2);
  EXPECT_EQ(choices.videoCodec.nCurrent, 2);
  // The same choices are loaded again without a reset. The preset is still 2, but two values allow
  // only 0 and 1, so it falls back to 0.
  ASSERT_TRUE(LoadVideo("<VideoCodec Value=\"a,b\"/>", choices));
  EXPECT_EQ(choices.videoCodec.nDefault, 0) << "2 no longer fits two values";
}

TEST_F(ProfileManagerTest, MissingLevelsGiveOneEmptyValuePerList) {
  struct Case {
    const char* body;
    const char* what;
    // Says which half must end up empty. The file can lack one half and still fill the other.
    bool audioEmpty, videoEmpty;
    const char* ext;
  } cases[] = {
      {"<F><Parameter FileExt=\"MP4\"><Videoparam><VideoCodec Value=\"H264\"/></Videoparam></Parameter></F>",
       "no AudioParam", true, false, "MP4"},
      {"<F><Parameter FileExt=\"MP4\"><Videoparam><VideoCodec Value=\"H264\"/></Videoparam><AudioParam/></Parameter></F>",
       "an empty AudioParam", true, false, "MP4"},
      {"<F><Parameter FileExt=\"MP4\"><AudioParam><AudioCodec Value=\"AAC\"/></AudioParam></Parameter></F>",
       "no Videoparam", false, true, "MP4"},
      {"<G><Parameter FileExt=\"MP4\"/></G>", "no element of the format", true, true, ""},
      {"<F/>", "no Parameter", true, true, ""},
      {"<F><Parameter><Videoparam><VideoCodec Value=\"H264\"/></Videoparam><AudioParam/></Parameter></F>",
       "no FileExt", true, false, ""},
  };
  for (const Case& c : cases) {
    WriteProfile("P.xml", c.body);
    ProduceParameterChoices choices;
    ResetParameterChoices(choices);
    // Old values and an index of 1 are planted first, so a list that the load passes over would be
    // noticed.
    for (ProduceChoiceList* list : {&choices.audioCodec, &choices.audioChannels, &choices.videoCodec, &choices.frameSize}) {
      list->values = {u"old1", u"old2"};
      list->nCurrent = list->nDefault = 1;
    }
    CProfileManager manager;
    // A missing level is no failure. False is kept for files that cannot be parsed at all.
    EXPECT_TRUE(manager.LoadFormat(u"F", u"P.xml", choices)) << c.what;
    EXPECT_EQ(choices.strFileExt, U16(c.ext)) << c.what;
    for (const ProduceChoiceList* list : {&choices.audioCodec, &choices.audioChannels}) {
      // Audio is checked just for the rows that lack it; the remaining row has its AudioCodec.
      if (!c.audioEmpty) continue;
      EXPECT_EQ(Values(*list), std::vector<std::string>{""}) << c.what;
      EXPECT_EQ(list->nCurrent, 0) << c.what;
      EXPECT_EQ(list->nDefault, 0) << c.what;
    }
    if (c.videoEmpty) {
      // One empty value and not an empty list, so index 0 stays usable.
      EXPECT_EQ(Values(choices.videoCodec), std::vector<std::string>{""}) << c.what;
      EXPECT_EQ(Values(choices.frameSize), std::vector<std::string>{""}) << c.what;
      EXPECT_EQ(choices.frameSize.nDefault, 0) << c.what;
    } else {
      EXPECT_EQ(Values(choices.videoCodec), std::vector<std::string>{"H264"}) << c.what;
    }
  }
}

TEST_F(ProfileManagerTest, AFileThatDoesNotParseKeepsTheListsAndLeavesNoExtension) {
  ProduceParameterChoices choices;
  ResetParameterChoices(choices);
  // Gives the choices a recognisable state, so that what a failed load changes can be told from
  // what it leaves.
  choices.strFileExt = u"MP4";
  choices.videoCodec.values = {u"H264", u"MPEG4"};
  choices.videoCodec.nCurrent = 1;
  CProfileManager manager;
  EXPECT_FALSE(manager.LoadFormat(u"F", u"missing.xml", choices));
  // The extension is cleared even though the load failed, while the lists and their index stay. An
  // empty extension therefore goes with old lists here.
  EXPECT_TRUE(choices.strFileExt.IsEmpty());
  EXPECT_EQ(Values(choices.videoCodec), (std::vector<std::string>{"H264", "MPEG4"}));
  EXPECT_EQ(choices.videoCodec.nCurrent, 1);
  // A file that exists but holds no XML fails in the same way as a missing one.
  WriteFile(m_program + "/Profiles/binary.xml", std::string("\x01\x02\xff", 3));
  EXPECT_FALSE(manager.LoadFormat(u"F", u"binary.xml", choices));
  // A repairable fault is repaired without a word.
  WriteFile(m_program + "/Profiles/open.xml", std::string(kHead) +
                                                   "<F><Parameter FileExt=\"OGG\"><Videoparam><VideoCodec "
                                                   "Value=\"VP8\"/></Videoparam>");
  // The file ends without closing Parameter, F or the surrounding levels. The load still succeeds
  // and finds both the extension and the codec.
  EXPECT_TRUE(manager.LoadFormat(u"F", u"open.xml", choices));
  EXPECT_EQ(choices.strFileExt, CString(u"OGG"));
  EXPECT_EQ(Values(choices.videoCodec), std::vector<std::string>{"VP8"});
}

TEST_F(ProfileManagerTest, TheIndexListsTypesAndFormatsInOrderWithParallelLists) {
  WriteIndex("100",
             "<ProfileLib>"
             "<Category Icon=\"no-id.png\" DefID=\"X.xml\"/>"
             "<Category LangID=\"A\" Icon=\"a.png\"><ProfileID ProfID=\"E1\" LangID=\"K1\" Icon=\"i1\" "
             "Appearance=\"p1\"/><ProfileID LangID=\"K2\"/></Category>"
             "<Other/>"
             "<Category LangID=\"B\" DefID=\"b.xml\"/>"
             "<Category LangID=\"A\" DefID=\"a2.xml\"><ProfileID ProfID=\"Z\" LangID=\"Z\"/></Category>"
             "</ProfileLib>");
  CProfileManager manager;
  ASSERT_TRUE(manager.LoadIndex());
  std::vector<CString> ids, icons;
  EXPECT_TRUE(manager.GetOutputTypes(ids, icons));
  // A type listed twice is returned twice; nothing is merged.
  EXPECT_EQ(ids, (std::vector<CString>{u"A", u"B", u"A"})) << "a Category without LangID is no type";
  // A missing icon gives an empty string and not a gap, so position i means the same type in both
  // lists.
  EXPECT_EQ(icons, (std::vector<CString>{u"a.png", u"", u""}));
  // The profile file comes from the first Category of the id that has one; formats from the first.
  EXPECT_EQ(manager.GetProfileFile(u"A"), CString(u"a2.xml"));
  EXPECT_EQ(manager.GetProfileFile(u"B"), CString(u"b.xml"));
  // An unknown type gives an empty name, which callers can test for.
  EXPECT_EQ(manager.GetProfileFile(u"C"), CString());
  std::vector<CString> keys, elements, formatIcons, appearances;
  EXPECT_TRUE(manager.GetFormats(u"A", keys, elements, formatIcons, appearances));
  // The formats come from the first Category "A" alone; "Z" in the second one is not added.
  EXPECT_EQ(keys, (std::vector<CString>{u"K1", u"K2"}));
  // K2 has no ProfID, icon or appearance, so its place is filled with empty strings and the four
  // lists keep the same length.
  EXPECT_EQ(elements, (std::vector<CString>{u"E1", u""}));
  EXPECT_EQ(formatIcons, (std::vector<CString>{u"i1", u""}));
  EXPECT_EQ(appearances, (std::vector<CString>{u"p1", u""}));
  // The lists still hold the formats of "A" at this point. For an unknown type the call returns
  // true and has to empty them.
  EXPECT_TRUE(manager.GetFormats(u"C", keys, elements, formatIcons, appearances));
  EXPECT_TRUE(keys.empty() && elements.empty() && formatIcons.empty() && appearances.empty());
}

TEST_F(ProfileManagerTest, AMissingIndexOrLevelOffersNoTypes) {
  CProfileManager none;
  EXPECT_FALSE(none.LoadIndex());
  // The stale entry shows that the lists are cleared even when no index was loaded.
  std::vector<CString> ids, icons{u"stale"};
  EXPECT_TRUE(none.GetOutputTypes(ids, icons));
  EXPECT_TRUE(ids.empty() && icons.empty());
  // Written without WriteIndex, which would add the very levels that must be missing here. The
  // Category sits too high and is not found.
  WriteFile(m_program + "/Profiles/100/index.xml", "<Envelope><Body><Category LangID=\"A\"/></Body></Envelope>");
  CProfileManager shallow;
  EXPECT_TRUE(shallow.LoadIndex()) << "it parses and has a root";
  EXPECT_TRUE(shallow.GetOutputTypes(ids, icons));
  EXPECT_TRUE(ids.empty());
}

TEST_F(ProfileManagerTest, TheIndexComesFromTheScaleFolderOfTheDpiStepAndProfilesFromProfiles) {
  // The pairs stand on both sides of each threshold: 119 still uses 100 and 120 already uses 125.
  // Above 192 the folder stays 200, as 288 shows.
  struct Step {
    int dpi;
    const char* folder;
  } steps[] = {{96, "100"}, {119, "100"}, {120, "125"}, {143, "125"}, {144, "150"}, {191, "150"}, {192, "200"}, {288, "200"}};
  for (const Step& s : steps) EXPECT_EQ(CProfileManager::ScaleFolderFor(s.dpi), U16(s.folder)) << s.dpi;
  // Each index names its type after its folder, such as T125, so the id tells which index was
  // read.
  for (const char* scale : {"100", "125", "150", "200"})
    WriteIndex(scale, std::string("<ProfileLib><Category LangID=\"T") + scale + "\" DefID=\"T.xml\"/></ProfileLib>");
  WriteProfile("T.xml", "<F><Parameter FileExt=\"TOP\"/></F>");
  // A second T.xml in a scale folder. If DefID were taken relative to that folder, the steps at
  // 144 and 191 would read SCALE instead of TOP.
  WriteFile(m_program + "/Profiles/150/T.xml", std::string(kHead) + "<F><Parameter FileExt=\"SCALE\"/></F>" + kTail);
  for (const Step& s : steps) {
    // Set before the manager is constructed and loads, so that it finds the folder of this step.
    CDpiScale::OverrideDpi(s.dpi, s.dpi);
    CProfileManager manager;
    ASSERT_TRUE(manager.LoadIndex());
    std::vector<CString> ids, icons;
    manager.GetOutputTypes(ids, icons);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], CString(u"T") + U16(s.folder)) << s.dpi;
    ProduceParameterChoices choices;
    ResetParameterChoices(choices);
    EXPECT_TRUE(manager.LoadFormat(u"F", manager.GetProfileFile(ids[0]), choices));
    EXPECT_EQ(choices.strFileExt, CString(u"TOP")) << "DefID is relative to the Profiles folder";
  }
  // The override is static and would otherwise reach the tests that run later.
  CDpiScale::OverrideDpi(96, 96);
}

// The shipped library, at every scale: the file type with MP4 (H.264, AAC) and WebM (VP8, Vorbis),
// the upload type with MP4; icons of the step's size; names the produce turns into engine formats.
TEST_F(ProfileManagerTest, TheShippedLibraryOffersItsTypesAndFormatsAtEveryScale) {
  // Takes back the folder chosen in SetUp, so the manager falls back to the library that comes
  // with the program.
  m_app.Clear(AppProfileProgramFolder);
  struct Step {
    // The icon grows with the DPI from 16 pixels at 96: 120 / 96 * 16 is 20, and 192 gives 32.
    int dpi, icon;
  } steps[] = {{96, 16}, {120, 20}, {144, 24}, {192, 32}};
  for (const Step& s : steps) {
    CDpiScale::OverrideDpi(s.dpi, s.dpi);
    CProfileManager manager;
    ASSERT_TRUE(manager.LoadIndex()) << s.dpi;
    std::vector<CString> ids, icons;
    manager.GetOutputTypes(ids, icons);
    ASSERT_EQ(ids, (std::vector<CString>{u"IDS_GENERAL_PC_FORMAT", u"YouTube"}));
    struct Expect {
      CString type;
      // The order must match the ids above, because the icons are taken by the same position.
      std::vector<CString> formats;
    } expected[] = {{u"IDS_GENERAL_PC_FORMAT", {u"MP4", u"WEBM"}}, {u"YouTube", {u"MP4"}}};
    for (size_t t = 0; t < 2; ++t) {
      CImage typeIcon;
      // Icon paths are relative to the program folder, unlike DefID, which is relative to
      // Profiles.
      ASSERT_EQ(typeIcon.Load(manager.GetProgramFolder() + u"/" + icons[t]), S_OK) << U8(icons[t]);
      EXPECT_EQ(typeIcon.GetWidth(), s.icon);
      std::vector<CString> keys, elements, formatIcons, appearances;
      manager.GetFormats(expected[t].type, keys, elements, formatIcons, appearances);
      EXPECT_EQ(keys, expected[t].formats);
      for (size_t f = 0; f < elements.size(); ++f) {
        CImage formatIcon;
        EXPECT_EQ(formatIcon.Load(manager.GetProgramFolder() + u"/" + formatIcons[f]), S_OK);
        EXPECT_EQ(formatIcon.GetHeight(), s.icon);
        ProduceParameterChoices choices;
        ResetParameterChoices(choices);
        // The file is searched by element name, while the key is what the format list shows. The
        // two lists are parallel, so f fits both.
        ASSERT_TRUE(manager.LoadFormat(elements[f], manager.GetProfileFile(expected[t].type), choices));
        EXPECT_EQ(choices.strFileExt, keys[f]);
        // A result of 0 means the name is not known to the engine table. The extension and both
        // preset codecs must be found there, or the format could be offered but not produced.
        EXPECT_NE(LookupEngineCodecId(choices.strFileExt), 0);
        EXPECT_NE(LookupEngineCodecId(choices.videoCodec.GetCurrentValue()), 0);
        EXPECT_NE(LookupEngineCodecId(choices.audioCodec.GetCurrentValue()), 0);
        // The preset of each numeric list must start with a positive integer; a size such as
        // 1280x720 counts by its width.
        for (const ProduceChoiceList* list : {&choices.videoBitrate, &choices.videoFrameRate, &choices.frameSize,
                                              &choices.audioBitrate, &choices.audioSampleRate, &choices.audioChannels})
          EXPECT_GT(ProduceLeadingInteger(list->GetCurrentValue()), 0);
      }
    }
  }
  // Back to 96, since the override outlives this test.
  CDpiScale::OverrideDpi(96, 96);
}

}  // namespace
