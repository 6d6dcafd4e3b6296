// The produce road as a person walks it, once per shipped format of the file type: a two-clip
// project, the wizard with Detailed Settings at 1280 x 720 and 5000 kbps, the progress dialog to
// "Complete", ffprobe's reading of the file, and the link handing the file's folder to the shell.
#include "DlgProduceDetailedSetting.h"
#include "DlgProduceProcess.h"
#include "ProduceResource.h"
#include "ProduceTestSupport.h"
#include "ProduceWizard.h"

namespace {

// The rows are filled by position, so the field order matters. The extension carries its dot:
// ProduceOnce compares it with the end of the path as it stands, while WalkTheWizard skips the
// first character to get "mp4" from ".mp4".
struct Format {
  int index;
  const char* extension;
  const char* container;  // ffprobe's format name contains it
  const char* video;
  const char* audio;
};

class ProduceEndToEndTest : public ProduceTest {
 protected:
  // The wizard's job for the format with the detailed settings chosen as a user does.
  bool WalkTheWizard(const Format& format, ProduceJob& job) {
    CProduceWizard wizard;
    // Filled by the step that finds the dialog and read by the steps after it. The steps capture
    // these locals by reference, so the locals must stay in scope until RunModal returns.
    CDlgProduceDetailedSetting* detail = nullptr;
    // Looks the row up by its text, so the test does not depend on how the list is ordered. A
    // value that is not offered gives -1.
    auto listIndex = [](const ProduceChoiceList& list, const char16_t* value) {
      for (size_t i = 0; i < list.values.size(); ++i)
        if (list.values[i] == value) return static_cast<int>(i);
      return -1;
    };
    INT_PTR result = RunModal(
        wizard,
        {[&] {
           ChooseItem(wizard.GetWelcomePage().GetFormatCombo(), format.index);
           return true;
         },
         [&] {
           EXPECT_EQ(wizard.GetWelcomePage().GetChoices().strFileExt, U16(format.extension + 1).MakeUpper());
           ClickOn(wizard.GetWelcomePage().GetDetailButton());
           return true;
         },
         [&] {
           // FromHandlePermanent gives only the object the dialog was really created with, never a
           // temporary wrapper, which is what the dynamic_cast needs. Until the dialog is up this
           // returns false, so the later steps can use the pointer without a check.
           HWND found = CUserTestDriver::FindDialog(u"Detailed Settings");
           detail = found != nullptr ? dynamic_cast<CDlgProduceDetailedSetting*>(CWnd::FromHandlePermanent(found))
                                     : nullptr;
           return detail != nullptr;
         },
         [&] {
           ChooseItem(detail->GetCombo(IDC_DETAIL_SIZE), listIndex(detail->m_choices.frameSize, u"1280x720"));
           return true;
         },
         [&] {
           ChooseItem(detail->GetCombo(IDC_DETAIL_VBITRATE), listIndex(detail->m_choices.videoBitrate, u"5000"));
           return true;
         },
         [&] {
           // OK raises the "Warning" question before the dialog closes. The answer comes next,
           // then a wait for the dialog to go, and only then are the welcome page's values read.
           ClickOn(detail->GetOKButton());
           return true;
         },
         Answer(u"Warning", IDC_DIMENSION_CONTINUE),
         [&] { return CUserTestDriver::FindDialog(u"Detailed Settings") == nullptr; },
         [&] {
           EXPECT_EQ(TextOf(wizard.GetWelcomePage().GetValueStatic(IDC_WELCOME_SIZE)), CString(u"1280x720"));
           EXPECT_EQ(TextOf(wizard.GetWelcomePage().GetValueStatic(IDC_WELCOME_BITRATE)), CString(u"5000 kbps"));
           ClickOn(wizard.GetNextButton());
           return true;
         },
         [&] { return wizard.GetPageIndex() == 1; },
         ClickStep(wizard.GetNextButton())});
    // A cancelled wizard leaves the job as the caller passed it.
    if (result != IDOK) return false;
    wizard.GetProduceJob(job);
    return true;
  }

  void ProduceOnce(const Format& format) {
    ASSERT_TRUE(TwoClipProject(640, 360, 1, true));
    ProduceJob job;
    ASSERT_TRUE(WalkTheWizard(format, job));
    EXPECT_EQ(job.settings.width, 1280);
    EXPECT_EQ(job.settings.height, 720);
    EXPECT_EQ(job.settings.videoBitRate, 5000);
    const std::string path = U8(job.settings.outputPath);
    // Compares the tail only: for ".mp4" the last four characters of the path.
    EXPECT_EQ(path.substr(path.size() - std::string(format.extension).size()), format.extension);

    // What the frame does with the job.
    CDlgProduceProcess dlg;
    // The ASSERT macros return from the function they stand in, so ProduceOnce has to stay void.
    ASSERT_TRUE(dlg.CreateDlg(&m_owner));
    dlg.SetProduceJob(job);
    dlg.ShowWindow(SW_SHOW);
    dlg.StartTask();
    // State 3 ends the wait too, so a failed render is reported by the state check below and not
    // by a timeout.
    ASSERT_TRUE(PumpUntil([&dlg] { return dlg.GetState() == ProduceStateComplete || dlg.GetState() == 3; }));
    // The tasks are finished before the state is read for good and the file is probed.
    dlg.WaitForTasks();
    ASSERT_EQ(dlg.GetState(), ProduceStateComplete);
    EXPECT_EQ(dlg.GetStatusLabel().GetText(), CString(u"Complete"));
    ClickOn(dlg.GetResultLink());
    // The result is not checked here: if nothing was launched, the count below fails.
    PumpUntil([this] { return !Launches().empty(); }, 10);
    std::vector<std::vector<std::u16string>> launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    // The last argument of the launch is the folder without its closing slash: "/out/Untitled.mp4"
    // gives "/out".
    EXPECT_EQ(CString(launches[0].back().c_str()), job.settings.outputPath.Left(job.settings.outputPath.ReverseFind(u'/')));
    dlg.DestroyWindow();

    const ProbedFile probed = ProbeWithFfprobe(path);
    ASSERT_TRUE(probed.ok) << path;
    // ffprobe names a family of formats in one comma-separated text, such as "matroska,webm", so
    // the container is searched for and not compared.
    EXPECT_NE(probed.formatName.find(format.container), std::string::npos) << probed.formatName;
    EXPECT_NEAR(probed.duration, 2.0, 0.1);
    const ProbedStream* video = probed.Stream("video");
    const ProbedStream* audio = probed.Stream("audio");
    // These two must stop the test, as the pointers are dereferenced below.
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(video->codec, format.video);
    EXPECT_EQ(audio->codec, format.audio);
    EXPECT_EQ(video->width, 1280);
    EXPECT_EQ(video->height, 720);
    // Compared as text, so the exact fraction counts: 2997/100 is 29.97, and 30000/1001 would fail
    // although it is nearly the same rate.
    EXPECT_EQ(video->frameRate, "2997/100") << "the stored rate the welcome page chose";
    // The whole file against 5000 kbit/s of video and 128 of sound.
    EXPECT_NEAR(probed.bitRate / 1000.0, 5128.0, 5128.0 * 0.2);
  }
};

// The first number is the row in the welcome page's format combo, so it must follow the order of
// that list.
TEST_F(ProduceEndToEndTest, TheWizardProducesAnMp4WithH264AndAac) { ProduceOnce({0, ".mp4", "mp4", "h264", "aac"}); }

TEST_F(ProduceEndToEndTest, TheWizardProducesAWebmWithVp8AndVorbis) {
  ProduceOnce({1, ".webm", "webm", "vp8", "vorbis"});
}

}  // namespace
