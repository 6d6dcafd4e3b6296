// The produce progress window driven by real renders of a small two-clip project: the file road
// and the upload road (with an uploader of the test's own), Cancel in each state, Finish telling
// the frame, the link, odd reports of the engine and the uploader, a produce that fails without
// the engine naming an end, and the old output kept after a cancel and replaced after a finish.
#include <atomic>
#include <filesystem>

#include "DlgProduceProcess.h"
#include "ProduceResource.h"
#include "ProduceServices.h"
#include "ProduceTestSupport.h"

namespace {

// A copy of what the window showed at one state. The next state changes the same label, bar and
// button, so a test that looked after the end could not see the earlier ones.
struct StateSeen {
  int32_t state;
  CString label, button;
  int progress;
  BOOL buttonEnabled;
};

// The dialog, recording every state it shows as it shows it.
class CRecordingProcessDlg : public CDlgProduceProcess {
 public:
  // One entry for each state message handled, repeats included, so the order and the number of
  // messages can be checked. Run empties it before each job.
  std::vector<StateSeen> seen;
  // Posted to the dialog when the state arrives, as a user's reaction to it.
  std::function<void(int32_t)> onState;

 protected:
  // Runs the dialog's own handler first, then records the window as that handler left it, and
  // calls the test's hook last. With another order the snapshot would show the previous state's
  // label and button.
  afx_msg LRESULT OnStateRecorded(WPARAM wParam, LPARAM lParam) {
    LRESULT result = OnProduceState(wParam, lParam);
    seen.push_back({static_cast<int32_t>(wParam), GetStatusLabel().GetText(), Text(GetActionButton()),
                    GetProgressBar().GetPos(), GetActionButton().IsWindowEnabled()});
    // The hook gets the state from the message, not from GetState(), and runs inside the message
    // handler. Tests therefore post their reaction instead of acting here, so that it is handled
    // after this state is done.
    if (onState) onState(static_cast<int32_t>(wParam));
    return result;
  }
  // Returns the text by value so that it can stand directly in the braces that build a StateSeen.
  static CString Text(CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return text;
  }
  DECLARE_MESSAGE_MAP()
};

// The map of the derived class is searched first, so this entry takes the state message away from
// the base class. OnProduceState runs because OnStateRecorded calls it.
BEGIN_MESSAGE_MAP(CRecordingProcessDlg, CDlgProduceProcess)
  ON_MESSAGE(WM_MX_PRODUCE_STATE, OnStateRecorded)
END_MESSAGE_MAP()

// The main frame's side: counts the Finish notices.
class CTestFrame : public CWnd {
 public:
  // Counts up over the whole test and is not set back, so a test with several dialogs on one frame
  // compares the count before and after.
  int finished = 0;

 protected:
  afx_msg LRESULT OnFinished(WPARAM, LPARAM) {
    ++finished;
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CWnd)
  ON_MESSAGE(WM_MX_PRODUCE_FINISHED, OnFinished)
END_MESSAGE_MAP()

bool IsEnd(int32_t state) { return state == 3 || state == 5 || state == 6 || state == 7; }

class DlgProduceProcessTest : public ProduceTest {
 protected:
  // The frame has to exist before the dialog, which is created with it and sends it the Finish
  // notice.
  void SetUp() override {
    ProduceTest::SetUp();
    ASSERT_TRUE(m_frame.CreateEx(0, AfxRegisterWndClass(0), u"frame", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    m_dlg = std::make_unique<CRecordingProcessDlg>();
    ASSERT_TRUE(m_dlg->CreateDlg(&m_frame));
    m_dlg->ShowWindow(SW_SHOW);
  }
  // The dialog goes before the frame it reports to, and both go before the base fixture. The
  // checks are needed because a test may have released the dialog already.
  void TearDown() override {
    if (m_dlg && m_dlg->m_hWnd != nullptr) m_dlg->DestroyWindow();
    m_dlg.reset();
    m_frame.DestroyWindow();
    ProduceTest::TearDown();
  }
  // A small mp4 job that writes into the test folder. The name is appended to the folder as it is,
  // so "missing/out.mp4" gives a path in a folder that does not exist.
  ProduceJob Job(int kind, const std::string& name = "out.mp4") {
    ProduceJob job;
    job.nKind = kind;
    job.settings.containerName = u"mp4";
    job.settings.videoCodecName = u"h264";
    job.settings.audioCodecName = u"aac";
    job.settings.frameRate = u"30";
    job.settings.width = 160;
    job.settings.height = 120;
    job.settings.videoBitRate = 500;
    job.settings.outputPath = U16(m_folder + "/" + name);
    job.uploadInfo.strTitle = u"clip";
    // The upload is given the very path the render writes, which lets a test check that the
    // rendered file is the one handed to the uploader.
    job.uploadInfo.strFilePath = job.settings.outputPath;
    return job;
  }
  // Runs the job to its end state.
  void Run(const ProduceJob& job) {
    // Clears the record first, so States() and Seen() speak of this job alone. After the end state
    // it also waits for the tasks and pumps the remaining messages, so results can be read and
    // another job started without one still at work.
    m_dlg->seen.clear();
    m_dlg->SetProduceJob(job);
    m_dlg->StartTask();
    EXPECT_TRUE(PumpUntil([this] { return IsEnd(m_dlg->GetState()); })) << "no end state";
    m_dlg->WaitForTasks();
    CUserTestDriver::PumpUntilIdle();
  }
  // The recorded states in order of arrival. A state reported twice is listed twice, as the 4 in
  // an upload job.
  std::vector<int32_t> States() const {
    std::vector<int32_t> states;
    for (const StateSeen& s : m_dlg->seen) states.push_back(s.state);
    return states;
  }
  // Gives the first entry for the state, or null if it did not occur. The pointer goes into the
  // seen vector, so it must not be kept across another Run or another recorded state.
  const StateSeen* Seen(int32_t state) const {
    for (const StateSeen& s : m_dlg->seen)
      if (s.state == state) return &s;
    return nullptr;
  }
  // Clicks the middle of the window in screen coordinates, as a user would, and pumps afterwards
  // so that the effect can be checked on the next line. The window has to be visible.
  void Click(CWnd& wnd) {
    CRect rc;
    wnd.GetWindowRect(&rc);
    CUserTestDriver::Click(rc.CenterPoint().x, rc.CenterPoint().y);
    PumpUntil([] { return true; });
    CUserTestDriver::PumpUntilIdle();
  }
  // An upload route whose uploader reports the given progress and result.
  void UseUploader(std::function<void(IUploadFileCallback*)> body) {
    CProduceUploadRoute route;
    // The body is copied into the route, which is used long after this function has returned. What
    // the body itself captures by reference must live until the upload is over.
    route.uploadFile = [body, this](const YoutubeUploadInfo& info, IUploadFileCallback* callback) {
      m_uploadedPath = info.strFilePath;
      body(callback);
      return true;
    };
    m_app.SetValue(AppProduceUploadRoute, route);
  }
  CTestFrame m_frame;
  std::unique_ptr<CRecordingProcessDlg> m_dlg;
  // Written when the uploader is called; tests read it after Run, which has waited for the tasks.
  CString m_uploadedPath;
};

TEST_F(DlgProduceProcessTest, AFileJobRendersToCompleteAndTheLinkShowsTheFileInItsFolder) {
  ASSERT_TRUE(TwoClipProject(160, 120));
  CString title;
  m_dlg->GetWindowText(title);
  EXPECT_EQ(title, CString(u"Orvane Montrix 3"));
  // This style gives the window a taskbar button of its own although it belongs to the frame.
  EXPECT_TRUE(m_dlg->GetExStyle() & WS_EX_APPWINDOW);
  EXPECT_EQ(m_dlg->GetProgressBar().GetBarColor(), RGB(35, 113, 193));
  EXPECT_EQ(m_dlg->GetTaskbar().GetProgressState(), xtpTaskbarProgressNormal);
  Run(Job(ProduceJobFile));
  // A file job goes through 1 and 2 straight to 7. State 4 belongs to uploads and must not appear
  // here.
  EXPECT_EQ(States(), (std::vector<int32_t>{1, 2, 7}));
  ASSERT_NE(Seen(1), nullptr);
  EXPECT_EQ(Seen(1)->button, CString(u"Cancel"));
  EXPECT_EQ(Seen(1)->progress, 0);
  EXPECT_EQ(Seen(2)->label, CString(u"Rendering..."));
  EXPECT_EQ(Seen(7)->label, CString(u"Complete"));
  EXPECT_EQ(Seen(7)->button, CString(u"Finish"));
  EXPECT_EQ(Seen(7)->progress, 100);
  EXPECT_EQ(m_dlg->GetTaskbar().GetProgressCompleted(), 100u);
  ASSERT_TRUE(m_dlg->GetResultLink().IsWindowVisible());
  CString link;
  m_dlg->GetResultLink().GetWindowText(link);
  EXPECT_EQ(link, CString(u"Show file in the file manager"));
  EXPECT_EQ(m_dlg->GetResultLink().GetTipText(), link);
  const ProbedFile probed = ProbeWithFfprobe(m_folder + "/out.mp4");
  ASSERT_TRUE(probed.ok);
  // At 30 frames a second the tolerance of 0.15 s is four and a half frames.
  EXPECT_NEAR(probed.duration, 2.0, 0.15);

  // The link hands the file's folder to the shell (no session bus answers here).
  Click(m_dlg->GetResultLink());
  std::vector<std::vector<std::u16string>> launches = Launches();
  ASSERT_EQ(launches.size(), 1u);
  // The launch is two words, the program and its argument. The argument is the folder and not the
  // file, so comparing it with m_folder is exact.
  ASSERT_EQ(launches[0].size(), 2u);
  EXPECT_EQ(CString(launches[0][1].c_str()), U16(m_folder));

  // Finish (here by Enter) tells the frame and readies the window for the next job.
  m_dlg->GetActionButton().SetFocus();
  CUserTestDriver::KeyPress(VK_RETURN);
  PumpUntil([this] { return m_frame.finished == 1; }, 10);
  EXPECT_EQ(m_frame.finished, 1);
  EXPECT_EQ(m_dlg->GetState(), 0);
  CString button;
  m_dlg->GetActionButton().GetWindowText(button);
  EXPECT_EQ(button, CString(u"Cancel"));
  EXPECT_EQ(m_dlg->GetProgressBar().GetPos(), 0);
  EXPECT_EQ(m_dlg->GetStatusLabel().GetText(), CString(u"Complete")) << "the label waits for the next job";
  // In state 0 the button hides the window the ordinary way.
  Click(m_dlg->GetActionButton());
  EXPECT_FALSE(m_dlg->IsWindowVisible());
  // Still 1: hiding the window in state 0 is no second Finish.
  EXPECT_EQ(m_frame.finished, 1);
}

TEST_F(DlgProduceProcessTest, AnUploadJobRendersThenUploadsAndTheLinkOpensTheWatchPage) {
  ASSERT_TRUE(TwoClipProject(160, 120));
  std::vector<int> barAtUploadStart;
  UseUploader([this, &barAtUploadStart](IUploadFileCallback* callback) {
    // Read at the moment the upload begins. The render has left the bar at its end, so a 0 here
    // means it was set back before the uploader was called.
    barAtUploadStart.push_back(m_dlg->GetProgressBar().GetPos());
    callback->OnProgress(40);
    // More than 100 percent on purpose; the job must still run on to its end.
    callback->OnProgress(250);
    UploadResult result;
    result.strLink = u"https://video.example/watch?v=abc";
    callback->OnFinished(&result);
  });
  Run(Job(ProduceJobFileAndUpload));
  EXPECT_EQ(States(), (std::vector<int32_t>{1, 2, 4, 4, 7})) << "the engine's success, then the share task's";
  EXPECT_EQ(Seen(2)->label, CString(u"Step 1 of 2: Rendering"));
  EXPECT_EQ(Seen(4)->label, CString(u"Step 2 of 2: Uploading"));
  EXPECT_EQ(barAtUploadStart, std::vector<int>{0}) << "the bar starts again for the upload";
  EXPECT_EQ(m_uploadedPath, U16(m_folder + "/out.mp4"));
  EXPECT_EQ(m_dlg->GetWatchLink(), CString(u"https://video.example/watch?v=abc"));
  CString link;
  m_dlg->GetResultLink().GetWindowText(link);
  EXPECT_EQ(link, CString(u"Open your YouTube file in a browser"));
  ASSERT_TRUE(m_dlg->GetResultLink().IsWindowVisible());
  Click(m_dlg->GetResultLink());
  std::vector<std::vector<std::u16string>> launches = Launches();
  ASSERT_EQ(launches.size(), 1u);
  // The last word of the launch is the watch page as the uploader returned it, and not the folder
  // that a file job opens.
  EXPECT_EQ(launches[0].back(), std::u16string(u"https://video.example/watch?v=abc"));
}

TEST_F(DlgProduceProcessTest, TheUploadsEndsShowTheirStates) {
  ASSERT_TRUE(TwoClipProject(160, 120));
  struct Case {
    const char* what;
    // The first number decides between success (0) and failure (1). Within a failure the second
    // one tells them apart: 8 ends in state 5 and its text is added to the label, 11 ends in state
    // 6 with the cancel label.
    UploadResult result;
    // When false the route is cleared and the result in the row goes unused. The dialog then ends
    // in state 5 with the connection text by itself.
    bool routed;
    int32_t state;
    const char16_t* label;
    // False in every row, also for the upload that succeeds: without a link from the uploader the
    // job is complete but there is no page to open.
    bool link;
  } cases[] = {
      {"no video id", {0, 0, u"", u""}, true, 7, u"Complete", false},
      {"a connection error", {1, 8, u"Internet Connection Error.", u""}, true, 5,
       u"Uploading Failed! \nInternet Connection Error.", false},
      {"the user's cancel", {1, 11, u"User Cancelled.", u""}, true, 6, u"Your file rendering has been cancelled.", false},
      {"no uploader at all", {}, false, 5, u"Uploading Failed! \nInternet Connection Error.", false},
  };
  for (const Case& c : cases) {
    if (c.routed)
      UseUploader([&c](IUploadFileCallback* callback) { callback->OnFinished(&c.result); });
    else
      m_app.Clear(AppProduceUploadRoute);
    Run(Job(ProduceJobFileAndUpload));
    EXPECT_EQ(m_dlg->GetState(), c.state) << c.what;
    EXPECT_EQ(m_dlg->GetStatusLabel().GetText(), CString(c.label)) << c.what;
    EXPECT_EQ(m_dlg->GetResultLink().IsWindowVisible() != FALSE, c.link) << c.what;
    CString button;
    m_dlg->GetActionButton().GetWindowText(button);
    EXPECT_EQ(button, CString(u"Finish")) << c.what;
    EXPECT_TRUE(m_dlg->GetActionButton().IsWindowEnabled()) << c.what;
    m_dlg->OnActionButton();  // Finish
    // The rows share one dialog, so each has to bring it back to state 0 before the next job
    // starts.
    EXPECT_EQ(m_dlg->GetState(), 0);
  }
}

// Cancel acts only while a task runs: the button is disabled until the end arrives, and the old
// file at the path is still there after a cancelled render.
TEST_F(DlgProduceProcessTest, CancelStopsTheRenderAndKeepsTheOldFile) {
  ASSERT_TRUE(TwoClipProject(160, 120, 3));
  // Put at the output path before the render, so a cancelled render that had written over or
  // removed it would be noticed.
  WriteFile(m_folder + "/out.mp4", "the old video");
  m_dlg->onState = [this](int32_t state) {
    // Posted as the button's own click command, so the cancel is handled after the handler of
    // state 2 has returned, while the render is running.
    if (state == 2) m_dlg->PostMessage(WM_COMMAND, MAKEWPARAM(IDC_PROCESS_BUTTON, BN_CLICKED),
                                       (LPARAM)m_dlg->GetActionButton().m_hWnd);
  };
  Run(Job(ProduceJobFile));
  EXPECT_EQ(States(), (std::vector<int32_t>{1, 2, 6}));
  EXPECT_TRUE(m_dlg->IsCancelRequested());
  EXPECT_EQ(Seen(6)->label, CString(u"Your file rendering has been cancelled."));
  EXPECT_EQ(Seen(6)->progress, 0);
  EXPECT_TRUE(Seen(6)->buttonEnabled);
  EXPECT_EQ(ReadFile(m_folder + "/out.mp4"), "the old video");
  EXPECT_FALSE(m_dlg->GetResultLink().IsWindowVisible());
  // Acts as Finish in state 6 and readies the window for the second job.
  m_dlg->OnActionButton();

  // Finished, the render replaces it.
  m_dlg->onState = nullptr;
  ASSERT_TRUE(TwoClipProject(160, 120));
  // The same output path as before. The old content was plain text, so a successful probe means
  // the new video has taken its place.
  Run(Job(ProduceJobFile));
  EXPECT_EQ(m_dlg->GetState(), 7);
  EXPECT_TRUE(ProbeWithFfprobe(m_folder + "/out.mp4").ok);
}

TEST_F(DlgProduceProcessTest, CancelWhileUploadingEndsAsCancelled) {
  ASSERT_TRUE(TwoClipProject(160, 120));
  // Set by the uploader and read by the test. The uploader waits in a loop for a cancel that
  // reaches the dialog as a message, so it cannot run on the thread that pumps the messages.
  std::atomic<bool> sawCancel{false};
  UseUploader([&sawCancel](IUploadFileCallback* callback) {
    // The uploader checks until the user's cancel arrives.
    while (callback->ShouldContinue()) std::this_thread::yield();
    sawCancel = true;
    // The same numbers as the user's cancel in the table of upload ends, which is what leads to
    // state 6 instead of 5.
    UploadResult result{1, 11, u"User Cancelled.", u""};
    callback->OnFinished(&result);
  });
  m_dlg->onState = [this](int32_t state) {
    if (state == 4) m_dlg->PostMessage(WM_KEYDOWN, VK_RETURN, 0);  // Enter acts as the button
  };
  Run(Job(ProduceJobFileAndUpload));
  EXPECT_TRUE(sawCancel);
  EXPECT_EQ(m_dlg->GetState(), 6);
}

TEST_F(DlgProduceProcessTest, TheButtonActsByState) {
  // One row for each state from 0 to 7 with the single thing the button does there. In state 1 it
  // does nothing: no cancel is noted, no notice goes out and the window stays.
  struct Case {
    int32_t state;
    bool cancels, finishes, hides;
  } cases[] = {{1, false, false, false}, {2, true, false, false}, {4, true, false, false}, {3, false, true, false},
               {5, false, true, false},  {6, false, true, false}, {7, false, true, false}, {0, false, false, true}};
  for (const Case& c : cases) {
    // A new dialog for each row, because a cancel request noted in one state would still be set in
    // the next.
    CRecordingProcessDlg dlg;
    ASSERT_TRUE(dlg.CreateDlg(&m_frame));
    dlg.ShowWindow(SW_SHOW);
    dlg.SetProduceJob(Job(ProduceJobFile));
    // No task is started; the message alone puts the dialog into the state. SendMessage returns
    // after it has been handled, so the click finds the button of that state.
    dlg.SendMessage(WM_MX_PRODUCE_STATE, static_cast<WPARAM>(c.state), reinterpret_cast<LPARAM>(u"why"));
    // The frame is shared by all rows, so the notices are counted as a difference.
    const int before = m_frame.finished;
    Click(dlg.GetActionButton());
    PumpUntil([] { return true; });
    EXPECT_EQ(dlg.IsCancelRequested(), c.cancels) << c.state;
    if (c.cancels) {
      EXPECT_FALSE(dlg.GetActionButton().IsWindowEnabled()) << c.state;
    }
    EXPECT_EQ(m_frame.finished - before, c.finishes ? 1 : 0) << c.state;
    if (c.finishes) {
      EXPECT_EQ(dlg.GetState(), 0) << c.state;
    }
    EXPECT_EQ(dlg.IsWindowVisible() == FALSE, c.hides) << c.state;
    dlg.DestroyWindow();
  }
}

TEST_F(DlgProduceProcessTest, OddReportsOfTheEngineAndTheUploaderAreBoundedOrIgnored) {
  m_dlg->SetProduceJob(Job(ProduceJobFile));
  // The order of the rows matters: the first puts the bar at 50, and the two with a total of 0 or
  // -1 must leave it there instead of dividing. After that 150 of 100 is held at 100, -20 at 0,
  // and 1 of 3 gives 33.
  struct Progress {
    double done, total;
    int bar;
  } progress[] = {{50, 100, 50}, {5, 0, 50}, {5, -1, 50}, {150, 100, 100}, {-20, 100, 0}, {1, 3, 33}};
  for (const Progress& p : progress) {
    m_dlg->OnProgress(p.done, p.total);
    EXPECT_EQ(m_dlg->GetProgressBar().GetPos(), p.bar) << p.done << "/" << p.total;
    EXPECT_EQ(m_dlg->GetTaskbar().GetProgressCompleted(), static_cast<ULONGLONG>(p.bar));
  }
  m_dlg->SendMessage(WM_MX_PRODUCE_STATE, 2, reinterpret_cast<LPARAM>(u""));
  // 3 and 7 are states of the dialog but not statuses of the engine, so a status passed on as a
  // state would show up here.
  for (int odd : {-1, 3, 7, 100}) {
    m_dlg->OnFinished(odd);
    EXPECT_EQ(m_dlg->GetState(), 2) << odd;
  }
  m_dlg->SendMessage(WM_MX_PRODUCE_STATE, 99, 0);
  EXPECT_EQ(m_dlg->GetState(), 2) << "a state above 7 is ignored";
  // The meaning of a status depends on the job. Status 0 completes a job of kind 0 (state 7) but
  // sends one of kind 1 on to the upload (state 4); status 1 ends both in 6 and status 2 ends both
  // in 3.
  struct Status {
    int kind, status;
    int32_t state;
  } statuses[] = {{0, 0, 7}, {1, 0, 4}, {0, 1, 6}, {1, 1, 6}, {0, 2, 3}, {1, 2, 3}};
  for (const Status& s : statuses) {
    m_dlg->SetProduceJob(Job(s.kind));
    m_dlg->OnFinished(s.status);
    EXPECT_EQ(m_dlg->GetState(), s.state) << s.kind << " " << s.status;
  }
  m_dlg->SetProduceJob(Job(ProduceJobFileAndUpload));
  m_dlg->SendMessage(WM_MX_PRODUCE_STATE, 4, reinterpret_cast<LPARAM>(u""));
  // The dialog takes reports under the same names from the engine and from the uploader. The cast
  // selects the uploader's, which has one percentage instead of done and total; 250 is held at
  // 100.
  static_cast<IUploadFileCallback*>(m_dlg.get())->OnProgress(250u);
  EXPECT_EQ(m_dlg->GetProgressBar().GetPos(), 100);
  static_cast<IUploadFileCallback*>(m_dlg.get())->OnFinished(nullptr);
  // Status 2 is neither the success (0) nor the failure (1) of an upload.
  UploadResult other{2, 0, u"", u""};
  static_cast<IUploadFileCallback*>(m_dlg.get())->OnFinished(&other);
  EXPECT_EQ(m_dlg->GetState(), 4) << "no result and other statuses change nothing";
}

// A produce that fails before the engine says anything (no project here) ends in state 3, for a
// file job as for an upload job, and no upload starts.
TEST_F(DlgProduceProcessTest, AProduceThatFailsWithoutAnEngineStatusEndsAsFailed) {
  // Would be set if the failed render still led to an upload; it is checked after both kinds of
  // job.
  bool uploaded = false;
  UseUploader([&uploaded](IUploadFileCallback*) { uploaded = true; });
  // Without an open document the produce gives up before the engine can report a status, so the
  // dialog has to reach state 3 by itself.
  m_app.Clear(AppOpenDocument);
  for (int kind : {ProduceJobFile, ProduceJobFileAndUpload}) {
    Run(Job(kind));
    EXPECT_EQ(States(), (std::vector<int32_t>{1, 2, 3})) << kind;
    EXPECT_EQ(m_dlg->GetStatusLabel().GetText(), CString(u"Producing Failed!"));
    CString button;
    m_dlg->GetActionButton().GetWindowText(button);
    EXPECT_EQ(button, CString(u"Finish"));
    m_dlg->OnActionButton();
  }
  EXPECT_FALSE(uploaded);
  EXPECT_TRUE(m_app.Missed(u"produce: no open document")) << "the missing project is traced";
  // A failure the engine reports itself (a folder that is not there) is shown once.
  ASSERT_TRUE(TwoClipProject(160, 120));
  Run(Job(ProduceJobFile, "missing/out.mp4"));
  EXPECT_EQ(States(), (std::vector<int32_t>{1, 2, 3}));
}

// Destroying the window while a render runs stops the task and waits for it without a hang.
TEST_F(DlgProduceProcessTest, DestroyingTheWindowWaitsForTheRunningTask) {
  ASSERT_TRUE(TwoClipProject(160, 120, 3));
  bool destroyed = false;
  m_dlg->onState = [this, &destroyed](int32_t state) {
    // The flag is set when state 2 is shown; the window itself is still there and goes with the
    // reset below.
    if (state == 2 && !destroyed) {
      destroyed = true;
    }
  };
  // Started by hand instead of with Run, which would wait for the end state. The test waits for
  // state 2, so the render has begun when the dialog is destroyed.
  m_dlg->SetProduceJob(Job(ProduceJobFile));
  m_dlg->StartTask();
  EXPECT_TRUE(PumpUntil([&destroyed] { return destroyed; }));
  m_dlg.reset();  // the destructor asks the task to stop and waits, delivering its messages
  EXPECT_TRUE(destroyed);
}

}  // namespace
