// The Options dialog's input page: the frame-rate list, and the audio lists and values read from
// recording profiles in GB2312 that the tests write with names outside ASCII.
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CaptureTestSupport.h"
#include "capture/InputDlg.h"
#include "capture/InputOptions.h"
#include "capture/Resource.h"

using namespace Capture;

namespace {

// UTF-8 text as GB2312 bytes.
std::string ToGb2312(const std::string& utf8) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open("GB2312", "UTF-8");
  // Room to spare: an ASCII character stays one byte, and a Chinese one goes from three bytes in
  // UTF-8 to two in GB2312.
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // iconv gives -1 for a character GB2312 does not have, which would leave the profile cut short.
  EXPECT_NE(r, (size_t)-1);
  // iconv has lowered outLeft by what it wrote, so the difference is the length of the converted
  // text.
  out.resize(out.size() - outLeft);
  return out;
}

// Audio "0" stands here twice, with other formats in each, so the lists show which one was read.
// The ADPCM entry under Property must stay out of the list for PCM.
const char kIndex[] = R"(<?xml version="1.0" encoding="GB2312"?>
<Input>
  <Audio Id="0">
    <Control Name="Format"><Position ProfID="1" LangID="a"/><Position ProfID="2" LangID="b"/></Control>
  </Audio>
  <Audio Id="1"><Control Name="Format"><Position ProfID="1" LangID="c"/></Control></Audio>
  <Audio Id="0">
    <Control Name="Format">
      <Position ProfID="1" LangID="PCM"/>
      <Position LangID="without a profile"/>
    </Control>
    <Control Name="Property">
      <SubProperty Name="ADPCM"><Position ProfID="9" LangID="other"/></SubProperty>
      <SubProperty Name="PCM">
        <Position ProfID="1" LangID="单声道 22050"/>
        <Position ProfID="2" LangID="立体声 48000"/>
        <Position LangID="跳过"/>
      </SubProperty>
    </Control>
  </Audio>
</Input>
)";

// The values 9 and 7 are decoys under the same id "立体声 48000": 9 in the block of another format, 7
// in a second PCM block. Only 2, 16 and 48000 are the right answer.
const char kData[] = R"(<?xml version="1.0" encoding="GB2312"?>
<DATA>
  <Audio Id="0">
    <Control Name="ADPCM"><Position LangID="立体声 48000" Channel="9" BitsPerSample="9" SamplesPerSeconds="9"/></Control>
    <Control Name="PCM">
      <Position LangID="单声道 22050" Channel="1" BitsPerSample="8" SamplesPerSeconds="22050"/>
      <Position LangID="立体声 48000" Channel="2" BitsPerSample="16" SamplesPerSeconds="48000"/>
    </Control>
    <Control Name="PCM"><Position LangID="立体声 48000" Channel="7" BitsPerSample="7" SamplesPerSeconds="7"/></Control>
  </Audio>
</DATA>
)";

class InputPage : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    MakeApp();
    LoadSkin();
    ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                                 nullptr));
  }
  void TearDown() override {
    // The owner window goes while the application still stands, before the base takes its part
    // down.
    m_owner.DestroyWindow();
    CaptureTest::TearDown();
  }
  void WriteProfile(const char* name, const std::string& utf8) {
    std::filesystem::create_directories(m_appFolder + "/Profiles");
    // Binary mode keeps the GB2312 bytes as they are. The stream is a temporary, so the file is
    // closed by the end of the statement.
    std::ofstream(m_appFolder + "/Profiles/" + name, std::ios::binary) << ToGb2312(utf8);
  }
  static std::vector<CString> Items(CComboBox& combo) {
    std::vector<CString> items;
    for (int i = 0; i < combo.GetCount(); ++i) {
      CString text;
      combo.GetLBText(i, text);
      items.push_back(text);
    }
    return items;
  }
  CWnd m_owner;
};

}  // namespace

TEST_F(InputPage, ListsFromTheProfilesAndApplyTakesTheChosenValues) {
  WriteProfile("Index_sc.xml", kIndex);
  WriteProfile("Data_sc.xml", kData);
  WriteLanguageFile("[PCM]\n单声道 22050=Mono 22 kHz\n");
  // The rate list has six entries, 0 to 5, so 9 is out of range; the property index 1 is within
  // its list of two.
  SetDword(u"ScreenCaptureVideoFrameRateSel", 9);
  SetDword(u"ScreenCaptureAudioPropertySel", 1);
  // The profiles, language file and stored values were written after SetUp made its application,
  // so another is made that starts with them in place.
  MakeApp();
  LoadSkin();
  CInputDlg page(&m_owner);
  ASSERT_TRUE(page.Create(IDD_INPUT_PAGE, &m_owner));
  page.MoveWindow(0, 0, 480, 420);
  page.ShowWindow(SW_SHOW);
  CUserTestDriver::PumpUntilIdle();
  SaveShot(page.m_hWnd, "input-page");
  EXPECT_EQ(TextOf(&page.m_stcRate), CString(u"Limit screen recording frame rate:"));
  // A stored rate past the list shows the first rate.
  EXPECT_EQ(Items(page.m_cmbRate), (std::vector<CString>{u"120 fps", u"60 fps", u"30 fps", u"15 fps", u"10 fps", u"1 fps"}));
  EXPECT_EQ(page.m_cmbRate.GetCurSel(), 0);
  // The last Audio "0"; positions without a profile add nothing; ids through the language file.
  EXPECT_EQ(Items(page.m_cmbFormat), std::vector<CString>{u"PCM"});
  EXPECT_EQ(Items(page.m_cmbProperty), (std::vector<CString>{u"Mono 22 kHz", u"立体声 48000"}));
  EXPECT_EQ(page.m_cmbProperty.GetCurSel(), 1);
  EXPECT_TRUE(page.m_cmbRate.IsWindowVisible());
  for (CWnd* hidden : std::initializer_list<CWnd*>{&page.m_grpAudio, &page.m_cmbFormat, &page.m_cmbProperty, &page.m_stcFormat})
    EXPECT_FALSE(hidden->IsWindowVisible());
  EXPECT_EQ(Pixel(page.m_hWnd, 470, 410), kPanelBackground);
  // Enter is swallowed by the page.
  MSG msg{};
  // The key is addressed to the combo box, as it would be with the focus there, yet the page is
  // asked first. A true result means the message is not passed on.
  msg.hwnd = page.m_cmbRate.m_hWnd;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_RETURN;
  EXPECT_TRUE(page.PreTranslateMessage(&msg));

  // Index 3 is "15 fps". The group keeps the index, not the rate.
  page.m_cmbRate.SetCurSel(3);
  page.Apply();
  CLockedOptionsRef ref = m_app->GetOptions()->GetInputOptions();
  COptionsAccess<CInputOptions> input(ref);
  EXPECT_EQ(input->GetVideoFrameRateSel(), 3);
  EXPECT_EQ(input->GetAudioFormatSel(), 0);
  EXPECT_EQ(input->GetAudioPropertySel(), 1);
  // The first Control named after the format, the Position of the chosen id.
  EXPECT_EQ(input->GetAudioChannel(), 2);
  EXPECT_EQ(input->GetAudioBitPerSample(), 16);
  EXPECT_EQ(input->GetAudioSamplePerSecond(), 48000);
}

TEST_F(InputPage, MissingOrForeignProfilesLeaveTheAudioAlone) {
  struct Case {
    const char* index;
    const char* data;
  };
  // In order: no files at all, files with foreign root elements, a good index whose data has no
  // block for PCM, and an index that breaks off inside a tag.
  const std::vector<Case> cases{{nullptr, nullptr},
                                {"<Other><Audio Id=\"0\"/></Other>", "<Other/>"},
                                {kIndex, "<DATA><Audio Id=\"0\"><Control Name=\"MP3\"/></Audio></DATA>"},
                                {"<Input><Audio Id=\"0\"><Control Name=\"Format\"><Position ProfID=\"1\"", nullptr}};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Removes the profiles of the case before, or the cases that write only some of the files
    // would read old ones.
    std::filesystem::remove_all(m_appFolder + "/Profiles");
    if (cases[i].index) WriteProfile("Index_sc.xml", cases[i].index);
    if (cases[i].data) WriteProfile("Data_sc.xml", cases[i].data);
    // One channel at 44100 matches no entry of the profiles, so a value taken from them by mistake
    // would show.
    SetDword(u"ScreenCaptureAudioChannel", 1);
    SetDword(u"ScreenCaptureAudioSamplePerSecond", 44100);
    MakeApp();
    LoadSkin();
    CInputDlg page(&m_owner);
    ASSERT_TRUE(page.Create(IDD_INPUT_PAGE, &m_owner));
    // Empty lists are asked only of the first two cases. The third has a good index that fills
    // them, and for the broken one the test leaves the lists open.
    if (i < 2) {
      EXPECT_EQ(page.m_cmbFormat.GetCount(), 0);
      EXPECT_EQ(page.m_cmbProperty.GetCount(), 0);
    }
    // The rate does not depend on the profiles, so Apply must still store it while the audio
    // values stay.
    page.m_cmbRate.SetCurSel(5);
    page.Apply();
    {
      CLockedOptionsRef ref = m_app->GetOptions()->GetInputOptions();
      COptionsAccess<CInputOptions> input(ref);
      EXPECT_EQ(input->GetVideoFrameRateSel(), 5);
      EXPECT_EQ(input->GetAudioChannel(), 1);
      EXPECT_EQ(input->GetAudioSamplePerSecond(), 44100);
    }
    page.DestroyWindow();
  }
}
