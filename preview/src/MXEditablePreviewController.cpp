/*
 * Plays and steps an editable preview. While playing, a decode thread reads pictures from the
 * engine link into m_videoQueue and an audio thread keeps the sound queue filled. A pacing thread
 * hands out the front picture once the play clock reaches its time. Seeks, steps and new play
 * options wait in short queues for two more threads, or are taken over by Play, which runs what is
 * still waiting before it starts. Work that moves the engine away from the queued pictures sets
 * m_resyncPending, so the next Play restarts decoding near the playhead. Attach starts the pacing,
 * command and option threads, and Shutdown joins every worker.
 */
#include "MXEditablePreviewController.h"

#include <cmath>

#include "KernelClock.h"
#include "MXLayerRenderer.h"
#include "MXMultiLayerManager.h"
#include "afx.h"

namespace {

constexpr DWORD kPreviewPollMilliseconds = 10;
constexpr size_t kPreviewQueueMaxPictures = 51;
constexpr double kPreviewQueueMaxSeconds = 3.0;
// Serves both as the number of pictures wanted before play starts and as the limit on read
// attempts, so an engine with nothing to give cannot hold up Play for ever.
constexpr size_t kPreviewPrefillPictures = 30;

// Reads the thread's last error itself, so it has to be called straight after the failing call,
// before another system call replaces the code.
void PreviewTraceError(const char16_t* format) {
  CString text;
  text.Format(format, static_cast<int>(::GetLastError()));
  ::OutputDebugStringW(text.GetString());
}

bool PreviewTimeNotLater(const CTimeStamp& a, const CTimeStamp& b) { return a.ToSeconds() <= b.ToSeconds(); }

// Joining a thread that was not started or is already joined throws; the test lets the stop paths
// run repeatedly.
void PreviewJoin(std::thread& thread) {
  if (thread.joinable()) thread.join();
}

}  // namespace

// m_linkOwner holds the shared link only when no link is passed. A passed link gets no owner here
// and has to outlive the controller.
CMXEditablePreviewController::CMXEditablePreviewController(CPreviewEngineLink* link)
    : m_audioQueue(m_audioOut),
      m_linkOwner(link ? nullptr : CPreviewEngineLink::GetShared()),
      m_link(link ? link : m_linkOwner.get()) {
  // Quit and stop-decoding are manual-reset events, because several threads wait on each and all
  // must see it. The wake events reset themselves, as each has a single waiting thread.
  m_quitEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_pacingWake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_stopDecodingEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_commandWake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_optionWake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_audioQueue.SetPlayerState(&CMXEditablePreviewController::PausedForAudio,
                              &CMXEditablePreviewController::OldestPictureSeconds, this);
}

// The threads must be gone before the queues are freed and the event handles closed, since they
// wait on those handles and take entries from those queues.
CMXEditablePreviewController::~CMXEditablePreviewController() {
  Shutdown();
  ClearCommands();
  {
    std::lock_guard<std::mutex> g(m_optionMutex);
    for (CPendingPlayOption* o : m_pendingOptions) FreeOption(o);
    m_pendingOptions.clear();
  }
  if (m_quitEvent) ::CloseHandle(m_quitEvent);
  if (m_pacingWake) ::CloseHandle(m_pacingWake);
  for (HANDLE event : {m_stopDecodingEvent, m_commandWake, m_optionWake})
    if (event) ::CloseHandle(event);
}

const CAppServiceSlot<CMXEditablePreviewController> AppPreviewController{u"preview controller"};

bool CMXEditablePreviewController::PausedForAudio(void* user) {
  return static_cast<CMXEditablePreviewController*>(user)->IsPaused() != 0;
}

// Returns false and leaves the output untouched when no picture is queued. It takes m_videoMutex,
// which is not recursive, so it must not be reached by a thread already holding that lock.
bool CMXEditablePreviewController::OldestPictureSeconds(void* user, double* seconds) {
  auto* self = static_cast<CMXEditablePreviewController*>(user);
  std::lock_guard<std::mutex> g(self->m_videoMutex);
  if (self->m_videoQueue.empty()) return false;
  *seconds = self->m_videoQueue.front().time.ToSeconds();
  return true;
}

bool CMXEditablePreviewController::ReadAudioForQueue(void* user, QELVE::QELVEMediaSample** sample) {
  auto* self = static_cast<CMXEditablePreviewController*>(user);
  return self->m_link && self->m_link->ReadAudio(*sample);
}

// ---- Lifecycle ----

void CMXEditablePreviewController::Attach(IPreviewView* view) {
  // A running pacing thread means the view is already attached, and a second call changes nothing.
  // The layer stack and renderer are set up before the threads start, because the threads use
  // them.
  if (m_pacingThread.joinable()) return;
  m_view = view;
  m_layerStack = std::make_shared<CMXMultiLayerManager>(m_project);
  m_renderer = std::make_shared<CMXLayerRenderer>();
  m_renderer->SetLayerStack(m_layerStack);
  if (m_view) m_view->SetRenderer(m_renderer);
  if (m_link) m_link->SetLayerStack(m_layerStack);
  m_pacingThread = std::thread([this] { PacingThread(); });
  m_commandThread = std::thread([this] { CommandThread(); });
  m_optionThread = std::thread([this] { OptionThread(); });
}

// Must not run on one of the worker threads, which would then join itself. A second call is
// harmless because joined threads are skipped. Nothing here clears m_quit, so threads started
// afterwards would end at once.
void CMXEditablePreviewController::Shutdown() {
  m_quit = 1;
  if (m_quitEvent) ::SetEvent(m_quitEvent);
  PreviewJoin(m_optionThread);
  PreviewJoin(m_commandThread);
  PreviewJoin(m_pacingThread);
  {
    // RestartDecoding tests m_quit under this same lock. Either it started its threads earlier and
    // they are joined here, or it sees the flag and starts none.
    std::lock_guard<std::recursive_mutex> g(m_decodeControl);
    PreviewJoin(m_decodeThread);
    PreviewJoin(m_audioThread);
    if (m_audioOut.IsOpen()) m_audioOut.Close();
  }
  ClearVideoQueue();
  m_audioQueue.ClearAudioQueue();
  if (m_layerStack) m_layerStack->Clear();
  std::lock_guard<std::mutex> g(m_layerOwnersMutex);
  m_layerOwners.clear();
}

// The pacing thread calls onPosition during playback and onPaused at the end of the range, so the
// owner must expect calls that are not on its own thread.
void CMXEditablePreviewController::SetOwnerCallbacks(const CPreviewOwnerCallbacks& callbacks, void* owner) {
  m_callbacks = callbacks;
  m_owner = owner;
}

bool CMXEditablePreviewController::HasWorkerThreads() const {
  return m_pacingThread.joinable() || m_commandThread.joinable() || m_optionThread.joinable() ||
         m_decodeThread.joinable() || m_audioThread.joinable();
}

// ---- Play state ----

int CMXEditablePreviewController::IsPaused() {
  std::lock_guard<std::mutex> g(m_stateMutex);
  return m_paused;
}

bool CMXEditablePreviewController::SetPlayLength(const CTimeStamp* length) {
  return m_link && m_link->SetPlayLength(length);
}

// clearQueues counts only together with flush. Without flush the decode and audio threads stay
// alive and the queued pictures are kept; the decode thread merely idles while paused. onPaused is
// sent only on the change from playing to paused.
void CMXEditablePreviewController::PauseAndFlush(int flush, int clearQueues) {
  if (!IsPaused()) {
    {
      // The pacing thread holds this lock from its pause test until it has presented. Taking it
      // here means a pass under way finishes first, and no later pass presents a picture once the
      // flag is set.
      std::lock_guard<std::recursive_mutex> present(m_presentLock);
      std::lock_guard<std::mutex> state(m_stateMutex);
      m_paused = 1;
    }
    if (flush) StopDecoding(clearQueues);
    if (m_audioEnabled && m_audioOut.IsOpen()) m_audioOut.SetPaused(1);
    if (m_callbacks.onPaused) m_callbacks.onPaused(m_owner);
  } else if (flush) {
    StopDecoding(clearQueues);
  }
}

void CMXEditablePreviewController::StopAndClear() {
  if (!IsPaused()) PauseAndFlush(1, 1);
  if (m_layerStack) m_layerStack->Clear();
}

void CMXEditablePreviewController::RequestResync() {
  if (m_resyncPending == 0) m_resyncPending = 1;
}

void CMXEditablePreviewController::SetMode(int m) {
  m_mode = m;
  if (m_view) {
    m_view->SetEditingAllowed(m != 2);
    m_view->InvalidateView(false);
  }
}

CTimeStamp CMXEditablePreviewController::PlayheadTime() {
  return m_project ? m_project->GetPlayheadTime() : CTimeStamp(0, 0, 30);
}

// Order matters: rewind if the playhead is at the end, apply a waiting option, run a waiting
// command, resynchronise if any of that or earlier work asked for it, fill the queues, reset the
// clock, and only then clear the pause flag. Clearing it earlier would let the clock run against
// empty queues.
void CMXEditablePreviewController::Play() {
  CTimeStamp p = PlayheadTime();
  CTimeStamp start(0, 0, 30), end(0, 0, 30);
  if (m_project) m_project->GetPlayRange(start, end);
  // With the playhead at or past the end of the range, play starts over from the range's start.
  if (PreviewTimeNotLater(end, p)) {
    RestartDecoding(1);
    if (m_link) m_link->Seek(&start);
    if (DecodeOneFrame()) PresentFrame(1, 1);
    // PresentFrame reports no position while paused, so the jump back is reported here directly.
    CTimeStamp zero(0, 0, 30);
    if (m_callbacks.onPosition) m_callbacks.onPosition(m_owner, &zero, 1, 1);
    m_resyncPending = 0;
  }
  ApplyPendingPlayOption(1);
  RunPendingCommand(1);
  if (m_resyncPending) {
    RestartDecoding(1);
    // Playback resumes one frame after the playhead. At rate 30, a playhead at 2 s frame 29 gives
    // frame 30, which carries over to 3 s frame 0.
    int32_t rate = p.rate < 30 ? p.rate : 30;
    CTimeStamp next(p.seconds, p.frame + 1, rate);
    if (rate > 0 && next.frame >= rate) {
      next.seconds += 1;
      next.frame -= rate;
    }
    if (m_link) m_link->Seek(&next);
    m_resyncPending = 0;
  }
  Prefill();
  m_audioQueue.ResetPlayClock();
  if (IsPaused()) {
    {
      std::lock_guard<std::mutex> g(m_stateMutex);
      m_paused = 0;
    }
    if (m_audioEnabled && m_audioOut.IsOpen()) m_audioOut.SetPaused(0);
    if (m_callbacks.onPlayStarted) m_callbacks.onPlayStarted(m_owner);
    // The pacing thread may be in the wait it chose while paused, which lasts up to a whole frame
    // interval.
    if (m_pacingWake) ::SetEvent(m_pacingWake);
  }
}

// ---- Requests ----

void CMXEditablePreviewController::PushCommand(int kind, const CTimeStamp& time, int seek) {
  auto* command = new CPreviewCommand;
  command->kind = kind;
  command->time = time;
  command->seek = seek;
  std::lock_guard<std::mutex> g(m_commandMutex);
  while (m_commands.size() > 1) {
    delete m_commands.front();
    m_commands.pop_front();
  }
  m_commands.push_back(command);
  if (m_commandWake) ::SetEvent(m_commandWake);
}

void CMXEditablePreviewController::ClearCommands() {
  std::lock_guard<std::mutex> g(m_commandMutex);
  for (CPreviewCommand* c : m_commands) delete c;
  m_commands.clear();
}

void CMXEditablePreviewController::StepForward() {
  // The queue is kept, since its front picture is the next one to show; the command therefore does
  // not seek.
  PauseAndFlush(1, 0);
  PushCommand(CPreviewCommand::StepForward, PlayheadTime(), 0);
}

void CMXEditablePreviewController::StepBackward() {
  PauseAndFlush(1, 1);
  PushCommand(CPreviewCommand::StepBackward, PlayheadTime(), 1);
}

void CMXEditablePreviewController::ShowPlayhead() {
  PauseAndFlush(1, 1);
  PushCommand(CPreviewCommand::ShowFrame, PlayheadTime(), 1);
}

// Pausing with a flush joins the decode thread first, so it cannot take the picture that the
// command thread reads after its seek. The seek itself happens later, on the command thread.
void CMXEditablePreviewController::SeekTo(const CTimeStamp& t) {
  PauseAndFlush(1, 1);
  PushCommand(CPreviewCommand::ShowFrame, t, 1);
}

void CMXEditablePreviewController::SetPlayOption(QELVE::QELVELayerPlayOption* option, int selectElementId) {
  if (!option) return;
  // The reference keeps the option alive while it waits; FreeOption gives it back when
  // ownsReference is set. As with commands, at most two entries wait and the oldest is dropped
  // first.
  option->AddRef();
  auto* pending = new CPendingPlayOption;
  pending->option = option;
  pending->selectElementId = selectElementId;
  std::lock_guard<std::mutex> g(m_optionMutex);
  while (m_pendingOptions.size() > 1) {
    FreeOption(m_pendingOptions.front());
    m_pendingOptions.pop_front();
  }
  m_pendingOptions.push_back(pending);
  if (m_optionWake) ::SetEvent(m_optionWake);
}

void CMXEditablePreviewController::FreeOption(CPendingPlayOption* option) {
  if (!option) return;
  if (option->ownsReference && option->option) option->option->Release();
  delete option;
}

// ---- Presentation ----

void CMXEditablePreviewController::InvalidateView(bool erase) {
  if (m_view) m_view->InvalidateView(erase);
}

size_t CMXEditablePreviewController::GetVideoQueueSize() {
  std::lock_guard<std::mutex> g(m_videoMutex);
  return m_videoQueue.size();
}

void CMXEditablePreviewController::ClearVideoQueue() {
  std::lock_guard<std::mutex> g(m_videoMutex);
  m_videoQueue.clear();
}

// Returns false only when the queue has no picture. True can also mean that the front picture is
// not due yet and stays queued. The position report is filled in but not sent, so that the caller
// can send it after releasing its locks.
bool CMXEditablePreviewController::PresentLocked(int force, int reportFlag, PositionReport& report) {
  CPreviewFrame frame;
  {
    std::lock_guard<std::mutex> g(m_videoMutex);
    if (m_videoQueue.empty()) return false;
    frame = m_videoQueue.front();
    if (!force) {
      double c = m_audioQueue.GetPlayClock();
      double t = frame.time.ToSeconds();
      // Late pictures are dropped rather than shown as a backlog.
      while (c - t > 0.3 && m_videoQueue.size() > 10) {
        m_videoQueue.pop_front();
        if (m_videoQueue.empty()) return false;
        frame = m_videoQueue.front();
        t = frame.time.ToSeconds();
        c = m_audioQueue.GetPlayClock();
      }
      if (c < t) return true;
    }
    // m_videoMutex stays held so that the picture removed next is the one just handed out;
    // DecodeOneFrame could otherwise replace the queue in between. Nothing called from here may
    // take that mutex again.
    DistributeFrame(frame);
    m_videoQueue.pop_front();
  }
  CTimeStamp start(0, 0, 30), end(0, 0, 30);
  bool haveRange = m_project != nullptr;
  if (haveRange) m_project->GetPlayRange(start, end);
  int endReached = 0;
  // A picture at or past the end is reported as exactly the end time. Without a project there is
  // no range, so the end is never reached.
  if (haveRange && PreviewTimeNotLater(end, frame.time)) {
    frame.time = end;
    endReached = 1;
  }
  report.endReached = endReached;
  if (!IsPaused() && m_callbacks.onPosition) {
    report.report = true;
    report.time = frame.time;
    report.reportFlag = reportFlag;
  }
  return true;
}

// Called without m_videoMutex, and by the pacing thread after it has released m_presentLock, so
// the owner's callback does not run under either. The end position is reported before the pause,
// and that pause leaves the decode threads running.
void CMXEditablePreviewController::Deliver(const PositionReport& report) {
  if (report.report && m_callbacks.onPosition)
    m_callbacks.onPosition(m_owner, &report.time, report.reportFlag, report.endReached);
  if (report.endReached) {
    PauseAndFlush(0, 1);
    InvalidateView(false);
  }
}

bool CMXEditablePreviewController::PresentFrame(int force, int reportFlag) {
  PositionReport report;
  bool presented = PresentLocked(force, reportFlag, report);
  Deliver(report);
  return presented;
}

// ---- Threads ----

bool CMXEditablePreviewController::GetPacingWait(uint64_t& dueNanoseconds, uint64_t& waits) {
  std::lock_guard<std::mutex> g(m_pacingWaitMutex);
  dueNanoseconds = m_pacingDue;
  waits = m_pacingWaits;
  return m_pacingWaiting;
}

void CMXEditablePreviewController::WaitMicroseconds(int64_t us) {
  HANDLE timer = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
  if (!timer) {
    PreviewTraceError(u"CreateWaitableTimer failed (%d)\n");
    ::Sleep(static_cast<DWORD>(us / 1000));
    return;
  }
  LARGE_INTEGER due;
  // A negative due time is relative and counted in units of 100 ns: 33333 microseconds become
  // -333330.
  due.QuadPart = -10 * us;
  if (!::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    PreviewTraceError(u"SetWaitableTimer failed (%d)\n");
    ::CloseHandle(timer);
    ::Sleep(static_cast<DWORD>(us / 1000));
    return;
  }
  {
    std::lock_guard<std::mutex> g(m_pacingWaitMutex);
    m_pacingWaiting = true;
    m_pacingDue = KernelClockNanoseconds() + static_cast<uint64_t>(us) * 1000u;
    ++m_pacingWaits;
  }
  // The quit event ends the wait at shutdown, whatever the clock does meanwhile; the wake event
  // when play starts, so that the first picture is not held back until the wait runs out.
  HANDLE handles[3] = {timer, m_quitEvent, m_pacingWake};
  DWORD count = 1;
  if (m_quitEvent) {
    count = m_pacingWake ? 3 : 2;
  }
  DWORD result = ::WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  {
    std::lock_guard<std::mutex> g(m_pacingWaitMutex);
    m_pacingWaiting = false;
  }
  if (result != WAIT_OBJECT_0 && result != WAIT_OBJECT_0 + 1 && result != WAIT_OBJECT_0 + 2) {
    PreviewTraceError(u"WaitForSingleObject failed (%d)\n");
    ::Sleep(static_cast<DWORD>(us / 1000));
  }
  ::CloseHandle(timer);
}

// Returns after at most kPreviewPollMilliseconds, or sooner on quit or wake. Callers do not learn
// which it was and have to test their own flags again.
void CMXEditablePreviewController::PollPause(HANDLE wake) {
  HANDLE events[2];
  DWORD count = 0;
  if (m_quitEvent) events[count++] = m_quitEvent;
  if (wake) events[count++] = wake;
  if (count == 0) ::Sleep(kPreviewPollMilliseconds);
  else ::WaitForMultipleObjects(count, events, FALSE, kPreviewPollMilliseconds);
}

// Gives idle for an empty queue and 0 for a picture already due. A picture at 2.010 s with the
// clock at 2.000 s gives about 10000.
int64_t CMXEditablePreviewController::MicrosecondsUntilNextPicture(int64_t idle) {
  std::lock_guard<std::mutex> g(m_videoMutex);
  if (m_videoQueue.empty()) return idle;
  const double until = m_videoQueue.front().time.ToSeconds() - m_audioQueue.GetPlayClock();
  // Rounded up: a picture a fraction of a microsecond early would otherwise be waited for with no
  // wait at all, again and again.
  return until > 0 ? static_cast<int64_t>(std::ceil(until * 1e6)) : 0;
}

void CMXEditablePreviewController::PacingThread() {
  // Read once when the thread starts. At 30 frames a second this is 33333 microseconds, and the
  // shorter look at an empty queue comes after 8333.
  const int64_t interval = 1000000 / static_cast<int64_t>(m_frameRate);
  while (!m_quit) {
    PositionReport report;
    int64_t wait = interval;
    {
      std::lock_guard<std::recursive_mutex> present(m_presentLock);
      if (!IsPaused()) {
        PresentLocked(0, 1, report);
        // Waking when the next picture is due, not on a tick of its own: a picture waits for the
        // next tick by up to a frame otherwise, and a pass that overruns its tick puts every later
        // picture behind. With nothing queued the decoder is behind: look again soon.
        wait = MicrosecondsUntilNextPicture(interval / 4);
      }
    }
    Deliver(report);
    // The wait is cut to one interval, so a picture two seconds ahead is looked at again on every
    // pass and a changed clock or queue is noticed.
    if (wait > interval) wait = interval;
    if (wait > 0 && !m_quit) WaitMicroseconds(wait);
  }
}

void CMXEditablePreviewController::CommandThread() {
  while (!m_quit) {
    bool waiting;
    {
      std::lock_guard<std::mutex> g(m_commandMutex);
      waiting = !m_commands.empty();
    }
    if (waiting) {
      // A play option that came before the command must be in the engine when it runs.
      ApplyPendingPlayOption(1);
      // Lock order is m_optionLock before m_commandLock, as in OptionThread. That is why the
      // pending option is applied before this lock is taken; applying it inside could deadlock the
      // two threads.
      std::lock_guard<std::recursive_mutex> running(m_commandLock);
      CPreviewCommand* command = nullptr;
      {
        std::lock_guard<std::mutex> g(m_commandMutex);
        if (!m_commands.empty()) {
          command = m_commands.front();
          m_commands.pop_front();
        }
      }
      if (command) {
        ExecuteCommand(command);
        delete command;
      }
    }
    PollPause(m_commandWake);
  }
}

void CMXEditablePreviewController::ExecuteCommand(CPreviewCommand* command) {
  if (command->kind == CPreviewCommand::ShowFrame) {
    ShowFrameAt(*command);
    return;
  }
  if (command->seek && m_link) m_link->Seek(&command->time);
  if (command->kind == CPreviewCommand::StepForward) {
    // A step forward uses a picture that is already queued and reads from the engine only when
    // there is none. Any other step must read, because the queued pictures lie ahead.
    if (GetVideoQueueSize() > 0)
      PresentFrame(1, 1);
    else if (DecodeOneFrame())
      PresentFrame(1, 1);
  } else if (DecodeOneFrame()) {
    PresentFrame(1, 1);
  }
  // The engine and queue may no longer match what ordinary playback expects, so the next Play
  // seeks and decodes afresh.
  m_resyncPending = 1;
}

void CMXEditablePreviewController::ShowFrameAt(const CPreviewCommand& command) {
  if (command.seek ? SeekAndDecodeOneFrame(command.time) : DecodeOneFrame())
    PresentFrame(1, 0);
  else
    InvalidateView(false);
  m_resyncPending = 1;
}

// Runs on the thread calling Play and first waits for a command the command thread is still
// executing. With keepLastOnly at 1 only the newest command survives; 0 would discard them all.
// What remains is run as a frame display, whatever its kind.
void CMXEditablePreviewController::RunPendingCommand(int keepLastOnly) {
  std::lock_guard<std::recursive_mutex> running(m_commandLock);
  CPreviewCommand* command = nullptr;
  {
    std::lock_guard<std::mutex> g(m_commandMutex);
    while (m_commands.size() > static_cast<size_t>(keepLastOnly)) {
      delete m_commands.front();
      m_commands.pop_front();
    }
    if (!m_commands.empty()) {
      command = m_commands.front();
      m_commands.pop_front();
    }
  }
  if (command) {
    ShowFrameAt(*command);
    delete command;
  }
}

void CMXEditablePreviewController::ApplyPendingPlayOption(int keepLastOnly) {
  // Held from taking the option until it is applied, so a caller returning from here knows that an
  // option already taken by the option thread is in the engine too.
  std::lock_guard<std::recursive_mutex> applying(m_optionLock);
  CPendingPlayOption* pending = nullptr;
  {
    std::lock_guard<std::mutex> g(m_optionMutex);
    while (m_pendingOptions.size() > static_cast<size_t>(keepLastOnly)) {
      FreeOption(m_pendingOptions.front());
      m_pendingOptions.pop_front();
    }
    if (!m_pendingOptions.empty()) {
      pending = m_pendingOptions.front();
      m_pendingOptions.pop_front();
    }
  }
  if (!pending) return;
  if (m_link) m_link->Play(pending->option);
  if (pending->seek && SeekAndDecodeOneFrame(PlayheadTime())) PresentFrame(1, 1);
  // The engine starts the new option afresh: the pictures and sound still queued belong to the
  // old one, so the next Play decodes again from the playhead.
  m_resyncPending = 1;
  FreeOption(pending);
}

// Does the full change of an option, including layers and selection, whereas
// ApplyPendingPlayOption only hands it to the engine and shows a picture. Layer drawing is off
// during the rebuild, so no half-built set of layers is drawn.
void CMXEditablePreviewController::OptionThread() {
  while (!m_quit) {
    {
      std::lock_guard<std::recursive_mutex> applying(m_optionLock);
      CPendingPlayOption* pending = nullptr;
      {
        std::lock_guard<std::mutex> g(m_optionMutex);
        if (!m_pendingOptions.empty()) {
          pending = m_pendingOptions.front();
          m_pendingOptions.pop_front();
        }
      }
      if (pending) {
        {
          // Queued commands refer to the old graph.
          std::lock_guard<std::recursive_mutex> running(m_commandLock);
          ClearCommands();
        }
        if (!IsPaused()) PauseAndFlush(1, 1);
        if (m_link) m_link->Play(pending->option);
        if (m_view) m_view->SetDrawLayers(false);
        RebuildLayers();
        if (pending->seek) {
          if (SeekAndDecodeOneFrame(PlayheadTime())) PresentFrame(1, 1);
          m_resyncPending = 1;
        }
        // A negative id means that no layer is to be selected.
        if (pending->selectElementId >= 0) {
          SelectLayer(pending->selectElementId);
          if (m_view && m_view->HasMoveTool()) {
            m_view->ResetMoveTool();
            RefreshAlignmentGuides();
          }
        }
        if (m_view) {
          m_view->SetDrawLayers(true);
          m_view->InvalidateView(true);
        }
        FreeOption(pending);
      }
    }
    PollPause(m_optionWake);
  }
}

// ---- Decoding ----

bool CMXEditablePreviewController::IsVideoQueueFull() {
  std::lock_guard<std::mutex> g(m_videoMutex);
  if (m_videoQueue.size() >= kPreviewQueueMaxPictures) return true;
  return m_videoQueue.size() >= 2 &&
         m_videoQueue.back().time.ToSeconds() - m_videoQueue.front().time.ToSeconds() > kPreviewQueueMaxSeconds;
}

void CMXEditablePreviewController::DecodeThread() {
  while (!m_stopDecoding && !m_quit) {
    if (IsPaused() || IsVideoQueueFull()) {
      PollPause(m_stopDecodingEvent);
      continue;
    }
    // Read and append in one step, so that pictures queue in the order the engine gave them.
    std::lock_guard<std::mutex> order(m_readOrder);
    CPreviewFrame frame;
    if (ReadNextPicture(frame)) {
      std::lock_guard<std::mutex> g(m_videoMutex);
      m_videoQueue.push_back(std::move(frame));
    } else {
      PollPause(m_stopDecodingEvent);
    }
  }
}

void CMXEditablePreviewController::AudioThread() {
  while (!m_stopDecoding && !m_quit) {
    m_audioQueue.PumpAudio(&CMXEditablePreviewController::ReadAudioForQueue, this);
    PollPause(m_stopDecodingEvent);
  }
}

// The caller must hold m_readOrder, which also guards m_lastReadSeconds.
bool CMXEditablePreviewController::ReadNextPicture(CPreviewFrame& frame) {
  if (m_link && m_link->ReadLayerFrames(frame)) {
    m_lastReadSeconds = frame.time.ToSeconds();
    return true;
  }
  // The engine delivers pictures up to the play range's end but not one at the end itself: once
  // the picture before the end was read, a picture without images at the end time closes the
  // run, so that presenting it reports the end and pauses there (the last picture stays shown).
  CTimeStamp start(0, 0, 30), end(0, 0, 30);
  if (!m_link || !m_project) return false;
  m_project->GetPlayRange(start, end);
  const double endSeconds = end.ToSeconds();
  // Only a last picture within one frame of the end lets the run be closed. With 30 frames a
  // second and an end at 10 s, 9.967 qualifies and 9.5 does not. A negative value means nothing
  // was read yet, and a value at the end means the closing picture was already given, so it comes
  // once.
  if (m_lastReadSeconds < 0.0 || m_lastReadSeconds >= endSeconds - 1e-9 ||
      m_lastReadSeconds + 1.0 / m_frameRate < endSeconds - 1e-6)
    return false;
  frame = CPreviewFrame();
  frame.time = end;
  m_lastReadSeconds = endSeconds;
  return true;
}

bool CMXEditablePreviewController::SeekAndDecodeOneFrame(const CTimeStamp& time) {
  if (m_link) m_link->Seek(&time);
  if (DecodeOneFrame()) return true;
  // The engine has no picture at the play range's end itself: a playhead there (where playback
  // stops) shows the picture before the end, not what the layers last held or their black.
  CTimeStamp start(0, 0, 30), end(0, 0, 30);
  if (!m_link || !m_project) return false;
  m_project->GetPlayRange(start, end);
  if (end.ToSeconds() <= 0.0 || !PreviewTimeNotLater(end, time)) return false;
  // One thirtieth of a second before the end: for an end at 10 s the engine is sent to 9 s frame
  // 29.
  const CTimeStamp last = CTimeStamp::Subtract(end, CTimeStamp(0, 1, 30));
  m_link->Seek(&last);
  return DecodeOneFrame();
}

// Replaces the whole queue with the one picture read, so a following forced present shows exactly
// that picture. When the read fails, the queue is left as it was.
bool CMXEditablePreviewController::DecodeOneFrame() {
  std::lock_guard<std::mutex> order(m_readOrder);
  CPreviewFrame frame;
  if (!m_link || !m_link->ReadLayerFrames(frame)) return false;
  m_lastReadSeconds = frame.time.ToSeconds();
  std::lock_guard<std::mutex> g(m_videoMutex);
  m_videoQueue.clear();
  m_videoQueue.push_back(std::move(frame));
  return true;
}

// The flag and event are set before the joins so that a sleeping thread leaves at once. The queues
// are cleared only after the joins, or the decode thread could still append an old picture. Both
// signals are then taken back, else newly started threads would end immediately.
void CMXEditablePreviewController::StopDecoding(int clearQueues) {
  std::lock_guard<std::recursive_mutex> control(m_decodeControl);
  m_stopDecoding = 1;
  if (m_stopDecodingEvent) ::SetEvent(m_stopDecodingEvent);
  PreviewJoin(m_decodeThread);
  PreviewJoin(m_audioThread);
  if (m_audioOut.IsOpen()) m_audioOut.Close();
  if (clearQueues) {
    ClearVideoQueue();
    m_audioQueue.ClearAudioQueue();
  }
  m_stopDecoding = 0;
  if (m_stopDecodingEvent) ::ResetEvent(m_stopDecodingEvent);
}

// The lock is recursive because StopDecoding takes it again. While paused, the new decode thread
// reads nothing, which leaves the caller time to seek before the first picture is taken.
void CMXEditablePreviewController::RestartDecoding(int withAudio) {
  std::lock_guard<std::recursive_mutex> control(m_decodeControl);
  StopDecoding(1);
  if (m_quit) return;
  // A project without sound is paced by its pictures, not by a device playing silence.
  if (withAudio && !(m_link && m_link->IsPlayingSound())) withAudio = 0;
  m_audioEnabled = withAudio;
  m_audioQueue.SetAudioEnabled(withAudio);
  m_decodeThread = std::thread([this] { DecodeThread(); });
  if (withAudio) {
    CSDLAudioParams params;
    params.frequency = 44100;
    params.channels = 2;
    params.callback = &CPreviewAudioQueue::MixAudioCallback;
    params.user = &m_audioQueue;
    // If the device does not open, no audio thread is started.
    if (m_audioOut.Open(params)) m_audioThread = std::thread([this] { AudioThread(); });
  }
}

void CMXEditablePreviewController::Prefill() {
  {
    // Held across the whole loop so that the decode thread cannot read pictures in between. A
    // failed read also uses up a try.
    std::lock_guard<std::mutex> order(m_readOrder);
    for (size_t tries = 0; tries < kPreviewPrefillPictures; ++tries) {
      {
        std::lock_guard<std::mutex> g(m_videoMutex);
        if (m_videoQueue.size() >= kPreviewPrefillPictures) break;
      }
      CPreviewFrame frame;
      if (ReadNextPicture(frame)) {
        std::lock_guard<std::mutex> g(m_videoMutex);
        m_videoQueue.push_back(std::move(frame));
      }
    }
  }
  // Stops at the first queued sound, or after as many reads as the picture limit allows.
  for (size_t tries = 0; tries < kPreviewPrefillPictures && m_audioQueue.GetQueuedCount() == 0; ++tries) {
    QELVE::QELVEMediaSample* sample = nullptr;
    if (m_link && m_link->ReadAudio(sample) && sample) m_audioQueue.Append(sample->GetAudioData());
  }
}
