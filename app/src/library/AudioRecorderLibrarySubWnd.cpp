/*
 * Lists microphones, shows the level of the chosen one and records from it through functions
 * loaded from Grabsound.dll. EnumerateDevices fills the list and opens a wave-in meter, whose
 * buffers come back as messages to a separate thread that posts levels to the window. OnStart
 * prepares the settings and starts the recorder; StopRecording stops it and leads through the save
 * dialog to the import. m_csWaveIn guards the meter's handle and buffers between the two threads.
 * StopActivity or OnDestroy must end the level thread before the object is destroyed.
 */
#include "AudioRecorderLibrarySubWnd.h"

#include <algorithm>
#include <cstdlib>

#include "AfxFileDialog.h"
#include "AppNames.h"
#include "AppServices.h"
#include "AudioRecorderOptions.h"
#include "DefaultFolders.h"
#include "DpiScale.h"
#include "LibraryPageWnd.h"
#include "MemDC2.h"
#include "MontrixApp.h"
#include "OleAuto.h"
#include "OptionAccess.h"
#include "Rpc.h"
#include "ShlObj.h"
#include "Shlwapi.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TipHelpers.h"
#include "Dbt.h"
#include "dshow.h"
#include "dsound.h"

namespace {

const char16_t* kSection = u"LibraryAudioRecorder";

CString Text(const char16_t* key, const char16_t* english) { return AppText(kSection, key, english); }

CString InvalidText() {
  return Text(u"IDS_LIBRARY_AUDIO_RECORDER_DEVICE_INVALID", u"Selected microphone is invalid");
}

// Adds the device to the list as GUID text and description. UuidToStringW writes the GUID without
// braces, and OnDeviceChange later searches for that text inside a device interface name.
// Returning TRUE keeps the enumeration going, even past a device whose GUID could not be
// converted.
BOOL CALLBACK CollectCaptureDevice(LPGUID guid, LPCWSTR description, LPCWSTR, LPVOID context) {
  if (!guid) return TRUE;  // the primary driver has none
  auto* list = static_cast<std::vector<std::pair<CString, CString>>*>(context);
  RPC_WSTR text = nullptr;
  if (UuidToStringW(guid, &text) == RPC_S_OK) {
    list->push_back({CString(reinterpret_cast<LPCWSTR>(text)), CString(description ? description : u"")});
    RpcStringFreeW(&text);
  }
  return TRUE;
}

// The device names and wave-in ids of the system device enumerator's audio inputs, in its order.
std::vector<std::pair<CString, int>> AudioInputDevices() {
  std::vector<std::pair<CString, int>> found;
  // The result is kept because CoUninitialize may only balance a successful call. S_FALSE, meaning
  // COM was already initialized on this thread, counts as success and needs the balance too.
  HRESULT init = CoInitialize(nullptr);
  ICreateDevEnum* devEnum = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                 reinterpret_cast<void**>(&devEnum)))) {
    IEnumMoniker* monikers = nullptr;
    // An empty category returns S_FALSE with a null enumerator, which SUCCEEDED would accept, so
    // the test is for S_OK.
    if (devEnum->CreateClassEnumerator(CLSID_AudioInputDeviceCategory, &monikers, 0) == S_OK && monikers) {
      IMoniker* moniker = nullptr;
      ULONG fetched = 0;
      while (monikers->Next(1, &moniker, &fetched) == S_OK && moniker) {
        IPropertyBag* bag = nullptr;
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
          VARIANT value;
          VariantInit(&value);
          CString name;
          // FriendlyName is read only if Description cannot be.
          if ((bag->Read(u"Description", &value, nullptr) == S_OK ||
               bag->Read(u"FriendlyName", &value, nullptr) == S_OK) &&
              value.vt == VT_BSTR && value.bstrVal)
            name = value.bstrVal;
          // Clearing frees the string and sets the variant back to empty, so it can be used again
          // for the id.
          VariantClear(&value);
          // Stays -1 when the property is missing or not a 32-bit integer, and the entry is then
          // left out.
          int waveInId = -1;
          if (bag->Read(u"WaveInID", &value, nullptr) == S_OK && value.vt == VT_I4) waveInId = value.lVal;
          VariantClear(&value);
          // An entry the meter and Grabsound cannot name by id is of no use in the list.
          if (!name.IsEmpty() && waveInId >= 0) found.push_back({name, waveInId});
          bag->Release();
        }
        moniker->Release();
      }
      monikers->Release();
    }
    devEnum->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return found;
}

// Uses whichever separator comes last, so mixed slashes work: for "C:\a\b.wav" the last one is at
// index 4 and the result is "C:\a". A path with no separator gives an empty string, and
// SaveRecording then sets no initial folder.
CString FolderOf(const CString& path) {
  const int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
  return slash > 0 ? path.Left(slash) : CString();
}

// Blends a horizontal band of the image, srcHeight rows from srcY at full width, and stretches it
// to the target. OnPaint uses the band to crop pictures when the pane is low. Nothing is drawn for
// a missing image or an empty band.
void DrawSkinImage(CDC* pDC, const SKINIMAGE* image, const CRect& target, int srcY, int srcHeight,
                   const BLENDFUNCTION& blend) {
  if (!image || !image->bitmap || target.IsRectEmpty() || srcHeight <= 0) return;
  CDC source;
  source.CreateCompatibleDC(pDC);
  HGDIOBJ old = ::SelectObject(source.m_hDC, image->bitmap);
  ::AlphaBlend(pDC->m_hDC, target.left, target.top, target.Width(), target.Height(), source.m_hDC, 0, srcY,
               image->width, srcHeight, blend);
  ::SelectObject(source.m_hDC, old);
}

}  // namespace

IMPLEMENT_DYNAMIC(CAudioRecorderLibrarySubWnd, CWnd)

BEGIN_MESSAGE_MAP(CAudioRecorderLibrarySubWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_BN_CLICKED(IDC_START, OnStart)
ON_BN_CLICKED(IDC_STOP, OnStop)
ON_BN_CLICKED(IDC_REFRESH, OnRefresh)
ON_CBN_SELCHANGE(IDC_DEVICE_LIST, OnDeviceChosen)
ON_MESSAGE(WM_MX_MIC_LEVEL, OnMicLevel)
ON_MESSAGE(WM_MX_BUTTON_HOVER, OnTipShow)
ON_MESSAGE(WM_MX_BUTTON_LEAVE, OnTipHide)
END_MESSAGE_MAP()

CAudioRecorderLibrarySubWnd::CAudioRecorderLibrarySubWnd()
    : m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA},
      m_headers{},
      m_format{},
      m_hWaveIn(nullptr),
      m_pWaveBlock(nullptr),
      m_nMeterDeviceId(-1),
      m_nChannels(2),
      m_nBitsPerSample(16),
      m_nSampleRate(44100),
      m_hGrabsound(nullptr),
      m_pfnInit(nullptr),
      m_pfnStart(nullptr),
      m_pfnPause(nullptr),
      m_pfnStop(nullptr),
      m_pfnWait(nullptr),
      m_nCompression(0),
      m_nMinutes(0),
      m_nSeconds(0),
      m_nHundredths(0),
      m_bRecording(0),
      m_bDeviceChanged(0),
      m_pLevelThread(nullptr),
      m_hLevelThreadEnd(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  ::InitializeCriticalSection(&m_csWaveIn);
  // These stored options replace the defaults of 2 channels, 16 bits and 44100 Hz for recordings
  // only. The meter sets up a format of its own in OpenLevelMeter.
  WithOptions<CAudioRecorderOptions>(COptions::SlotAudioRecorder, [&](CAudioRecorderOptions& o) {
    m_nChannels = (int)o.GetChannel();
    m_nBitsPerSample = (int)o.GetBitsPerSample();
    m_nSampleRate = (int)o.GetSamplesPerSec();
  });
  m_clockFont.CreateFontW(CDpiScale::ScaleY(30), CDpiScale::ScaleX(12), 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                          DEFAULT_CHARSET, OUT_STROKE_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH,
                          u"Tahoma");
}

// FreeAudioParams and FreeGrabsound leave null pointers behind, so calling them here after
// OnDestroy or SaveRecording has already done so changes nothing.
CAudioRecorderLibrarySubWnd::~CAudioRecorderLibrarySubWnd() {
  FreeAudioParams();
  FreeGrabsound();
  if (m_hLevelThreadEnd) ::CloseHandle(m_hLevelThreadEnd);
  ::DeleteCriticalSection(&m_csWaveIn);
}

CString CAudioRecorderLibrarySubWnd::GetRecordingFolder() { return GetDefaultTempFolder() + u"/AudioRecorderTemp"; }

CString CAudioRecorderLibrarySubWnd::GetGrabsoundPath() const { return GetProgramFolder() + u"/Grabsound.dll"; }

int CAudioRecorderLibrarySubWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The level thread's queue exists before the meter's wave input can post to it.
  HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  struct Start {
    CAudioRecorderLibrarySubWnd* pane;
    HANDLE ready;
  } start{this, ready};
  m_pLevelThread = AfxBeginThread(
      [](LPVOID param) -> UINT {
        Start* s = static_cast<Start*>(param);
        // Copied out before the event is set, because after that OnCreate may return and its stack
        // struct is gone.
        CAudioRecorderLibrarySubWnd* pane = s->pane;
        // The peek removes nothing; calling it is what makes Windows create the message queue for
        // this thread.
        MSG peek;
        ::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);
        ::SetEvent(s->ready);  // s lives on the creator's stack only until here
        pane->RunLevelThread();
        return 0;
      },
      &start, THREAD_PRIORITY_NORMAL);
  // If the thread did not start, nobody would set the event and the wait would never end.
  // OpenLevelMeter then fails for lack of a thread, and the pane shows its invalid state.
  if (m_pLevelThread) ::WaitForSingleObject(ready, INFINITE);
  ::CloseHandle(ready);

  const CRect none(0, 0, 0, 0);
  if (m_clock.Create(u"00:00:00", WS_CHILD | WS_VISIBLE | SS_CENTER, none, this, IDC_CLOCK)) {
    m_clock.SetTextFont(&m_clockFont);
    m_clock.SetBkColor(GetSkinColor80());
    m_clock.SetTextColors(GetSkinColor82(), GetSkinColor82());
    m_clock.SetCenterSingleLine(TRUE);
  }
  SKINIMAGE* left = GetSkinImageAudioRecorderVolumeLeft();
  SKINIMAGE* right = GetSkinImageAudioRecorderVolumeRight();
  m_level.SetSkin(GetSkinColorLibraryPaneBk(), left ? left->bitmap : nullptr, right ? right->bitmap : nullptr, nullptr,
                  SIZE{0, 0}, left ? left->GetSize() : SIZE{0, 0}, TRUE);
  if (m_level.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, none, this, IDC_LEVEL)) {
    m_level.SetRange(0, kLevelRange, FALSE);
    m_level.SetPos(0);
  }
  if (m_deviceList.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                          CRect(0, 0, 0, CDpiScale::ScaleY(200)), this, IDC_DEVICE_LIST)) {
    if (SKINIMAGE* arrow = GetSkinImageComboBoxArrow(); arrow && arrow->bitmap)
      m_deviceList.SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
    m_deviceList.SetBkColor(GetSkinColorButtonBk());
    if (SkinFontTahoma14) m_deviceList.SetTextFont(SkinFontTahoma14);
    // Index -1 sets the height of the closed selection field. The rows of the drop-down get theirs
    // in EnumerateDevices.
    m_deviceList.SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, CDpiScale::ScaleY(20));
    m_deviceList.SetReadOnly();
  }
  m_strTipRefresh = Text(u"IDS_LIBRARY_AUDIO_RECORDER_REFRESH", u"Refresh");
  if (m_btnRefresh.Create(m_strTipRefresh, WS_CHILD | WS_VISIBLE, none, this, IDC_REFRESH))
    SetLibraryToolImage(m_btnRefresh, GetSkinImageAudioRecorderRefresh(), m_strTipRefresh);
  m_strTipStart = Text(u"IDS_LIBRARY_AUDIO_RECORDER_START", u"Start Audio Recorder");
  m_strTipStop = Text(u"IDS_LIBRARY_AUDIO_RECORDER_STOP", u"Stop Audio Recorder");
  struct {
    CRoundButton& button;
    UINT id;
    const CString& text;
    SKINIMAGE* image;
  } rounds[] = {{m_btnStart, IDC_START, m_strTipStart, GetSkinImageAudioRecorderRecord()},
                {m_btnStop, IDC_STOP, m_strTipStop, GetSkinImageAudioRecorderStop()}};
  // The buttons start out disabled, and EnumerateDevices enables them once it has found a device.
  for (auto& r : rounds) {
    if (!r.button.Create(r.text, WS_CHILD | WS_VISIBLE, none, this, r.id)) continue;
    r.button.SetImage(FALSE, r.image ? r.image->bitmap : nullptr, r.image ? r.image->GetSize() : SIZE{0, 0},
                      r.image ? r.image->stateCount : 1, r.image ? r.image->horizontal : TRUE,
                      GetSkinColorLibraryPaneBk(), r.text, 0);
    r.button.SetTextFont(r.text, FW_NORMAL, 17);
    r.button.EnableButton(FALSE);
  }
  m_btnStop.ShowWindow(SW_HIDE);
  // Comes last because it uses the list, both round buttons and the level thread.
  EnumerateDevices();
  return 0;
}

void CAudioRecorderLibrarySubWnd::OnDestroy() {
  // A window going away without the page's stop ends its thread and devices without asking.
  KillTimer(TIMER_CLOCK);
  // Already null if StopActivity ran before. The wait is on an event of this class because a
  // thread object from AfxBeginThread deletes itself by default when the thread ends, and its
  // handle goes with it. For the same reason the pointer is only dropped, not deleted.
  if (m_pLevelThread) {
    m_pLevelThread->PostThreadMessage(WM_MX_MIC_LEVEL_QUIT, 0, 0);
    ::WaitForSingleObject(m_hLevelThreadEnd, INFINITE);
    m_pLevelThread = nullptr;
  }
  // The order is stop, wait, delete the file, free. The file name lives in the parameters, so they
  // must outlast the deletion, and the library has to stay loaded until its last function has
  // returned.
  if (m_bRecording) {
    m_bRecording = 0;
    if (m_pfnStop) m_pfnStop();
    if (m_pfnWait) m_pfnWait();
    if (m_settings.m_pAudioParams && !m_settings.m_pAudioParams->m_strMicrophoneFile.IsEmpty())
      ::DeleteFileW(m_settings.m_pAudioParams->m_strMicrophoneFile.GetString());
    FreeAudioParams();
    FreeGrabsound();
  }
  CloseLevelMeter();
  CWnd::OnDestroy();
}

// ---- devices and the level meter ----

void CAudioRecorderLibrarySubWnd::EnumerateDevices() {
  // Rebuilds the combo box and m_devices together. The box has no sort style, so an item's index
  // in it is also its index in m_devices, and the other methods rely on that. The chosen device is
  // remembered by its shown name, as indexes and wave-in ids can change between calls.
  CloseLevelMeter();
  m_captureDevices.clear();
  m_devices.clear();
  if (!m_deviceList.m_hWnd) return;
  m_deviceList.ResetContent();
  DirectSoundCaptureEnumerateW(CollectCaptureDevice, &m_captureDevices);
  for (const auto& [name, waveInId] : AudioInputDevices()) {
    // Devices beyond the table size are left out of the list.
    if ((int)m_devices.size() >= kWaveInTableSize) break;
    CString shown = name;
    // Shows the first DirectSound description that contains the wave-in name, so "Microphone (USB"
    // would appear as "Microphone (USB Audio)". Without a match the name itself is shown.
    // OnDeviceChange compares the shown text with these descriptions to find the GUID.
    for (const auto& [guid, description] : m_captureDevices)
      if (description.Find(name) >= 0) {
        shown = description;
        break;
      }
    m_devices.push_back({shown, waveInId});
    m_deviceList.AddString(shown);
  }
  const int count = m_deviceList.GetCount();
  if (count > 0) {
    for (int i = 0; i < count; ++i) m_deviceList.SetItemHeight(i, CDpiScale::ScaleY(20));
    // Keeps the previous choice if it is still listed, and otherwise takes the first entry.
    int selected = m_strSelectedDevice.IsEmpty() ? CB_ERR : m_deviceList.FindStringExact(-1, m_strSelectedDevice);
    if (selected == CB_ERR) selected = 0;
    m_deviceList.SetCurSel(selected);
    m_strSelectedDevice = m_devices[(size_t)selected].name;
    m_deviceList.EnableWindow(TRUE);
    m_btnStart.EnableButton(TRUE);
    m_btnStop.EnableButton(TRUE);
    m_nMeterDeviceId = m_devices[(size_t)selected].waveInId;
    // An empty list and a meter that fails to open both end in the invalid state below, and count
    // decides which text is shown.
    if (OpenLevelMeter()) return;
  }
  ShowInvalidDevice(count > 0);
}

// The combo box gets one message line while m_devices is emptied. Index 0 is therefore out of
// range for OnStart and OnDeviceChosen, which then do nothing. The refresh button is not disabled
// here, so the user can try again.
void CAudioRecorderLibrarySubWnd::ShowInvalidDevice(BOOL hadEntries) {
  CloseLevelMeter();
  m_strSelectedDevice.Empty();
  m_devices.clear();
  m_deviceList.ResetContent();
  m_deviceList.AddString(hadEntries ? InvalidText()
                                    : Text(u"IDS_LIBRARY_AUDIO_RECORDER_NO_DEVICE", u"No microphone detected"));
  m_deviceList.SetCurSel(0);
  m_deviceList.EnableWindow(FALSE);
  m_btnStart.EnableButton(FALSE);
  m_btnStop.EnableButton(FALSE);
}

void CAudioRecorderLibrarySubWnd::OnDeviceChosen() {
  const int selected = m_deviceList.GetCurSel();
  if (selected < 0 || selected >= (int)m_devices.size()) return;
  m_strSelectedDevice = m_devices[(size_t)selected].name;
  // Choosing the device that is already being metered leaves the meter running.
  if (m_devices[(size_t)selected].waveInId == m_nMeterDeviceId && m_hWaveIn) return;
  CloseLevelMeter();
  m_nMeterDeviceId = m_devices[(size_t)selected].waveInId;
  if (!OpenLevelMeter()) ShowInvalidDevice(TRUE);
}

BOOL CAudioRecorderLibrarySubWnd::OpenLevelMeter() {
  // Without the level thread there is nobody to receive the filled buffers.
  if (m_nMeterDeviceId < 0 || !m_pLevelThread) return FALSE;
  // Held until m_hWaveIn is set. If a buffer came back earlier and the level thread could look at
  // it, the handle would not match and the buffer would be dropped instead of queued again.
  EnterCriticalSection(&m_csWaveIn);
  m_format = WAVEFORMATEX{};
  m_format.wFormatTag = WAVE_FORMAT_PCM;
  m_format.nChannels = 2;
  m_format.nSamplesPerSec = 44100;
  m_format.wBitsPerSample = 16;
  // Two channels of 16 bits make 4 bytes per frame, and 44100 frames of 4 bytes make 176400 bytes
  // per second.
  m_format.nBlockAlign = 4;
  m_format.nAvgBytesPerSec = 176400;
  HWAVEIN handle = nullptr;
  // With CALLBACK_THREAD the callback argument is a thread id, and each filled buffer arrives
  // there as an MM_WIM_DATA message.
  BOOL ok = waveInOpen(&handle, (UINT)m_nMeterDeviceId, &m_format, (DWORD_PTR)m_pLevelThread->m_nThreadID,
                       (DWORD_PTR)this, CALLBACK_THREAD) == MMSYSERR_NOERROR;
  if (ok) {
    // One block serves both buffers. Each half of 512 bytes holds 128 frames, about 2.9 ms of
    // sound, and one can fill while the other is being measured.
    m_pWaveBlock = static_cast<BYTE*>(::VirtualAlloc(nullptr, 1024, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ok = m_pWaveBlock != nullptr;
  }
  for (int i = 0; ok && i < 2; ++i) {
    m_headers[i] = WAVEHDR{};
    m_headers[i].lpData = reinterpret_cast<LPSTR>(m_pWaveBlock + 512 * i);
    m_headers[i].dwBufferLength = 512;
    ok = waveInPrepareHeader(handle, &m_headers[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR &&
         waveInAddBuffer(handle, &m_headers[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
  }
  if (ok) ok = waveInStart(handle) == MMSYSERR_NOERROR;
  if (ok) {
    // Stored only after every step has succeeded, so a non-null m_hWaveIn means a running meter.
    m_hWaveIn = handle;
  } else if (handle) {
    // The reset takes queued buffers back from the device, since a queued header cannot be
    // unprepared. The loop above may have stopped early, so only headers flagged as prepared are
    // undone.
    waveInReset(handle);
    for (WAVEHDR& header : m_headers)
      if (header.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(handle, &header, sizeof(WAVEHDR));
    waveInClose(handle);
  }
  if (!ok && m_pWaveBlock) {
    ::VirtualFree(m_pWaveBlock, 0, MEM_RELEASE);
    m_pWaveBlock = nullptr;
  }
  LeaveCriticalSection(&m_csWaveIn);
  return ok;
}

// Does nothing when no meter is open, so callers need not check. The buffers are reset, unprepared
// and the device closed before their memory is freed. Holding the lock through waveInReset cannot
// deadlock with the level thread, because the driver's notices are posted messages. Those still
// waiting are ignored afterwards, as m_hWaveIn is null.
void CAudioRecorderLibrarySubWnd::CloseLevelMeter() {
  EnterCriticalSection(&m_csWaveIn);
  if (m_hWaveIn) {
    waveInStop(m_hWaveIn);
    waveInReset(m_hWaveIn);
    for (WAVEHDR& header : m_headers) waveInUnprepareHeader(m_hWaveIn, &header, sizeof(WAVEHDR));
    waveInClose(m_hWaveIn);
    m_hWaveIn = nullptr;
  }
  if (m_pWaveBlock) {
    ::VirtualFree(m_pWaveBlock, 0, MEM_RELEASE);
    m_pWaveBlock = nullptr;
  }
  LeaveCriticalSection(&m_csWaveIn);
}

// Returns the peak of the first channel on a reduced scale. The index steps by 2 over interleaved
// 16-bit samples and so skips the second channel. Shifting by 6 divides by 64: a sample of -6400
// gives 100, and the largest magnitude, 32768, gives 512. No data gives 0.
int CAudioRecorderLibrarySubWnd::LevelOfSamples(const BYTE* data, DWORD bytes) {
  int level = 0;
  const DWORD samples = bytes / 2;
  for (DWORD i = 0; i < samples; i += 2) {
    int16_t s;
    memcpy(&s, data + 2 * i, sizeof s);
    level = std::max(level, std::abs((int)s) >> 6);
  }
  return level;
}

// Body of the level thread. It measures each buffer and queues it again until the quit message
// arrives, then sets the event that StopActivity and OnDestroy wait for.
void CAudioRecorderLibrarySubWnd::RunLevelThread() {
  const HWND pane = m_hWnd;
  MSG msg;
  for (;;) {
    if (::GetMessageW(&msg, nullptr, 0, 0) == -1) break;
    if (msg.message == WM_MX_MIC_LEVEL_QUIT) break;
    if (msg.message != MM_WIM_DATA) continue;
    // Stays -1 if the message was not for a current buffer; 0 is a real level, silence.
    int level = -1;
    EnterCriticalSection(&m_csWaveIn);
    // A buffer returned by a close, or by a device since closed, is not touched again.
    auto* header = reinterpret_cast<WAVEHDR*>(msg.lParam);
    if (m_hWaveIn && reinterpret_cast<HWAVEIN>(msg.wParam) == m_hWaveIn &&
        (header == &m_headers[0] || header == &m_headers[1]) && (header->dwFlags & WHDR_DONE) &&
        !(header->dwFlags & WHDR_INQUEUE)) {
      level = LevelOfSamples(reinterpret_cast<const BYTE*>(header->lpData), header->dwBytesRecorded);
      // Queued again under the same lock, so CloseLevelMeter cannot free the buffer between the
      // check and this call.
      waveInAddBuffer(m_hWaveIn, header, sizeof(WAVEHDR));
    }
    LeaveCriticalSection(&m_csWaveIn);
    // Posted rather than sent: the window's thread may be waiting for this one to end, and a sent
    // message would leave both waiting for each other.
    if (level >= 0) ::PostMessageW(pane, WM_MX_MIC_LEVEL, (WPARAM)level, 0);
  }
  ::SetEvent(m_hLevelThreadEnd);
}

LRESULT CAudioRecorderLibrarySubWnd::OnMicLevel(WPARAM wParam, LPARAM) {
  if (m_level.m_hWnd) m_level.SetPos((int)wParam);
  return 0;
}

// ---- recording ----

BOOL CAudioRecorderLibrarySubWnd::LoadGrabsound() {
  // Releases a library that is still loaded, whose handle would otherwise be overwritten and lost.
  FreeGrabsound();
  m_hGrabsound = ::LoadLibraryW(GetGrabsoundPath());
  if (!m_hGrabsound) return FALSE;
  auto bind = [&](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(m_hGrabsound, name)); };
  m_pfnInit = reinterpret_cast<int (*)(RecorderSettings*)>(bind("InitAudioRecorder"));
  m_pfnStart = reinterpret_cast<int (*)()>(bind("StartAudioRecorder"));
  m_pfnPause = reinterpret_cast<int (*)()>(bind("PauseAudioRecorder"));
  m_pfnStop = reinterpret_cast<int (*)()>(bind("StopAudioRecorder"));
  m_pfnWait = reinterpret_cast<int (*)()>(bind("WaitAudioStopEventEnd"));
  // All five functions must be present. After TRUE, OnStart can call them without testing each
  // pointer; after FALSE, all of them are null again.
  if (m_pfnInit && m_pfnStart && m_pfnPause && m_pfnStop && m_pfnWait) return TRUE;
  FreeGrabsound();
  return FALSE;
}

// The function pointers are cleared with the handle because they point into the unloaded module.
void CAudioRecorderLibrarySubWnd::FreeGrabsound() {
  if (m_hGrabsound) ::FreeLibrary(m_hGrabsound);
  m_hGrabsound = nullptr;
  m_pfnInit = nullptr;
  m_pfnStart = m_pfnPause = m_pfnStop = m_pfnWait = nullptr;
}

void CAudioRecorderLibrarySubWnd::FreeAudioParams() {
  delete m_settings.m_pAudioParams;
  m_settings.m_pAudioParams = nullptr;
}

// Given to the recorder as a callback, with the pane as its user pointer. It reports 1 once
// OnDeviceChange has seen the recording device being removed, and 0 until then.
void CAudioRecorderLibrarySubWnd::DeviceChanged(int32_t* gone, void* user) {
  auto* pane = static_cast<CAudioRecorderLibrarySubWnd*>(user);
  if (gone && pane) *gone = pane->m_bDeviceChanged.load();
}

void CAudioRecorderLibrarySubWnd::OnStart() {
  if (m_bRecording) return;
  const int selected = m_deviceList.GetCurSel();
  if (selected < 0 || selected >= (int)m_devices.size()) return;
  const CString folder = GetRecordingFolder();
  if (!::PathIsDirectoryW(folder)) ::SHCreateDirectoryExW(nullptr, folder, nullptr);
  // Each way a recording ends frees the parameters, so the next start builds them afresh from the
  // device selected at that moment.
  if (!m_settings.m_pAudioParams) {
    auto* params = new AudioParams;
    params->m_nDevice = m_devices[(size_t)selected].waveInId;
    params->m_nChannels = m_nChannels;
    params->m_nBitsPerSample = m_nBitsPerSample;
    params->m_nSampleRate = m_nSampleRate;
    params->m_nInterleave = 100;
    params->m_bInterleaveInFrames = 0;
    params->m_bInterleave = 1;
    params->m_bSystemAudio = 0;
    params->m_bMicrophone = 1;
    m_settings.m_pAudioParams = params;
    m_settings.m_bRecordAudio = 1;
    m_settings.m_strTempFolder = folder;
    m_settings.m_strOutputPath = folder;
  }
  // Clears the mark left by an earlier removal before the recorder can ask for it through
  // DeviceChanged.
  m_bDeviceChanged = 0;
  BOOL started = LoadGrabsound();
  if (started) {
    m_settings.m_pfnDeviceChanged = &CAudioRecorderLibrarySubWnd::DeviceChanged;
    m_settings.m_pDeviceChangedUser = this;
    // A failed init needs no stop. If init succeeds but start fails, the recorder is stopped and
    // waited for before StartFailed unloads it.
    started = m_pfnInit(&m_settings) != 0;
    if (started && !m_pfnStart()) {
      m_pfnStop();
      m_pfnWait();
      started = FALSE;
    }
  }
  if (!started) {
    StartFailed();
    return;
  }
  m_bRecording = 1;
  m_btnStart.ShowWindow(SW_HIDE);
  m_btnStop.ShowWindow(SW_SHOW);
  m_btnRefresh.EnableButton(FALSE);
  m_deviceList.EnableWindow(FALSE);
  // One tick every 10 ms at most, matching the hundredths that OnTimer counts.
  SetTimer(TIMER_CLOCK, 10, nullptr);
}

// Deletes the partial file first, since its name is in the parameters freed next.
// ShowInvalidDevice then blocks another start until the devices are listed again, which the
// refresh button still allows because OnStart disables it only after success.
void CAudioRecorderLibrarySubWnd::StartFailed() {
  if (AudioParams* params = m_settings.m_pAudioParams; params && !params->m_strMicrophoneFile.IsEmpty())
    ::DeleteFileW(params->m_strMicrophoneFile.GetString());
  FreeAudioParams();
  FreeGrabsound();
  AppMessageBox(this,
                Text(u"IDS_LIBRARY_AUDIO_RECORDER_START_FAILED",
                     u"Failed to start audio recorder, please refresh the device and try again."),
                1, 0);
  ShowInvalidDevice(TRUE);
}

void CAudioRecorderLibrarySubWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != TIMER_CLOCK) {
    CWnd::OnTimer(nIDEvent);
    return;
  }
  // The clock counts ticks and carries upwards, so 00:59:99 is followed by 01:00:00. The fields
  // are minutes, seconds and hundredths.
  if (++m_nHundredths >= 100) {
    m_nHundredths = 0;
    if (++m_nSeconds >= 60) {
      m_nSeconds = 0;
      ++m_nMinutes;
    }
  }
  CString text;
  text.Format(u"%02i:%02i:%02i", m_nMinutes, m_nSeconds, m_nHundredths);
  m_clock.SetText(text);
  m_clock.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CAudioRecorderLibrarySubWnd::OnStop() { StopRecording(); }

void CAudioRecorderLibrarySubWnd::StopRecording() {
  if (!m_bRecording) return;
  // Cleared first, so a second call that arrives while the save dialog is open returns at once.
  m_bRecording = 0;
  m_btnStart.ShowWindow(SW_SHOW);
  m_btnStop.ShowWindow(SW_HIDE);
  m_btnRefresh.EnableButton(TRUE);
  m_deviceList.EnableWindow(TRUE);
  m_clock.SetText(u"00:00:00");
  KillTimer(TIMER_CLOCK);
  m_nMinutes = m_nSeconds = m_nHundredths = 0;
  if (m_pfnStop) m_pfnStop();
  m_level.SetPos(0);
  // Repaints the stopped state right away, before the modal save dialog opens.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  SaveRecording();
}

// Copies under a temporary name beside the target, such as "a.wav.~1.tmp", and then renames it
// over the target. An existing file is thus replaced only by a complete copy, and staying in the
// same folder lets the move be a plain rename. The recording itself is left for the caller to
// delete.
BOOL CAudioRecorderLibrarySubWnd::SaveCopy(const CString& recording, const CString& target) {
  if (recording.IsEmpty() || target.IsEmpty() || !::PathFileExistsW(recording)) return FALSE;
  CString temporary;
  for (int n = 1; n < 1000; ++n) {
    temporary.Format(u"%s.~%d.tmp", target.GetString(), n);
    if (!::PathFileExistsW(temporary)) break;
  }
  if (!::CopyFileW(recording, temporary, TRUE)) {
    ::DeleteFileW(temporary);
    return FALSE;
  }
  if (!::MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
    ::DeleteFileW(temporary);
    return FALSE;
  }
  return TRUE;
}

void CAudioRecorderLibrarySubWnd::SaveRecording() {
  const CString filter =
      Text(u"IDS_LIBRARY_AUDIO_RECORDER_SAVE_FILTER", u"Audio Files") + u" (*.wav)|*.wav|";
  const CString title = Text(u"IDS_LIBRARY_AUDIO_RECORDER_SAVE", u"Save File");
  // The recorder is waited for once, after the first dialog closes and whatever the answer. The
  // recording is then neither copied nor deleted before that wait has returned, and a retry does
  // not wait again.
  BOOL waited = FALSE;
  for (;;) {
    CFileDialog dialog(FALSE, u"wav", nullptr, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT, filter,
                       this);
    dialog.GetOFN().lpstrTitle = title;
    const CString folder = FolderOf(m_strLastSavedPath);
    if (!folder.IsEmpty()) dialog.GetOFN().lpstrInitialDir = folder;
    const INT_PTR answer = dialog.DoModal();
    if (!waited) {
      if (m_pfnWait) m_pfnWait();
      waited = TRUE;
    }
    if (answer != IDOK) break;
    const CString target = dialog.GetPathName();
    // Remembered even if saving fails, so the next dialog opens in the folder chosen last.
    m_strLastSavedPath = target;
    // OnStart leaves m_strMicrophoneFile unset, so the name is there only if the recorder has
    // filled it in. SaveCopy refuses an empty one.
    const CString recording = m_settings.m_pAudioParams ? m_settings.m_pAudioParams->m_strMicrophoneFile.Get() : CString();
    if (SaveCopy(recording, target)) {
      ImportRecording(target);
      break;
    }
    // The old file and the recording are both still there: the user may choose another place.
    AppMessageBox(this,
                  Text(u"IDS_LIBRARY_AUDIO_RECORDER_SAVE_FAILED",
                       u"The recording could not be saved there. Please choose another location."),
                  0, 1);
  }
  // Reached after a cancel as well as after a save. Cancelling therefore discards the recording,
  // while a saved one lives on as the copy.
  if (m_settings.m_pAudioParams && !m_settings.m_pAudioParams->m_strMicrophoneFile.IsEmpty())
    ::DeleteFileW(m_settings.m_pAudioParams->m_strMicrophoneFile.GetString());
  FreeAudioParams();
  FreeGrabsound();
}

BOOL CAudioRecorderLibrarySubWnd::ImportRecording(const CString& path) {
  CMontrixApp* app = GetMontrixApp();
  return app ? app->ImportMediaFiles({path}, 0, FALSE) : FALSE;
}

void CAudioRecorderLibrarySubWnd::OnRefresh() {
  // Listing the devices again would reopen the meter and rebuild the list on which the running
  // recording's device is selected.
  if (!m_bRecording) EnumerateDevices();
}

// When idle, an arrival or removal just rebuilds the list. During a recording, arrivals are
// ignored and a removal counts only if it concerns the device chosen in the list.
void CAudioRecorderLibrarySubWnd::OnDeviceChange(UINT nEventType, DWORD_PTR dwData) {
  if (nEventType == DBT_DEVICEARRIVAL) {
    if (!m_bRecording) EnumerateDevices();
    return;
  }
  if (nEventType != DBT_DEVICEREMOVEPENDING && nEventType != DBT_DEVICEREMOVECOMPLETE) return;
  if (!m_bRecording) {
    EnumerateDevices();
    return;
  }
  auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(dwData);
  // Only device interface broadcasts carry a name to compare.
  if (m_captureDevices.empty() || !header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return;
  const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
  CString name(device->dbcc_name);
  name.MakeLower();
  CString chosen;
  if (const int selected = m_deviceList.GetCurSel(); selected >= 0) m_deviceList.GetLBText(selected, chosen);
  // Goes from the shown text to the description, from there to the GUID, and looks for the GUID in
  // the name of the removed interface. Both are lowered because Find is case-sensitive. If the
  // GUID is not in the name, another device has gone and the recording continues.
  for (const auto& [guid, description] : m_captureDevices) {
    if (description != chosen) continue;
    CString lowered = guid;
    lowered.MakeLower();
    if (name.Find(lowered) < 0) return;
    // Set before the stop, so the recorder can already see the loss through DeviceChanged while it
    // shuts down.
    m_bDeviceChanged = 1;
    StopRecording();
    EnumerateDevices();
    return;
  }
}

// Differs from OnDestroy in ending a recording through StopRecording, which offers to save it. The
// level thread is not started again afterwards, so a later OpenLevelMeter returns FALSE.
void CAudioRecorderLibrarySubWnd::StopActivity() {
  KillTimer(TIMER_CLOCK);
  if (m_pLevelThread) {
    m_pLevelThread->PostThreadMessage(WM_MX_MIC_LEVEL_QUIT, 0, 0);
    ::WaitForSingleObject(m_hLevelThreadEnd, INFINITE);
    m_pLevelThread = nullptr;
  }
  if (m_bRecording) StopRecording();
  CloseLevelMeter();
}

// ---- tips, layout, painting ----

LRESULT CAudioRecorderLibrarySubWnd::OnTipShow(WPARAM wParam, LPARAM) {
  auto* button = reinterpret_cast<CMXButton*>(wParam);
  // Of the buttons that send this message, only the refresh button gets a tip here.
  if (button != &m_btnRefresh) return 1;
  CRect r;
  button->GetWindowRect(&r);
  ShowTipWindow(GetAppTipWindow(), CPoint(r.right, r.bottom), m_strTipRefresh, CString(), 0, 500, 5000);
  return 1;
}

LRESULT CAudioRecorderLibrarySubWnd::OnTipHide(WPARAM, LPARAM) {
  HideTipWindow(GetAppTipWindow());
  return 1;
}

void CAudioRecorderLibrarySubWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  Layout(cx, cy);
}

void CAudioRecorderLibrarySubWnd::Layout(int cx, int cy) {
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  auto YS = [](int v) { return CDpiScale::ScaleYStep(v); };
  const CRect R(0, 0, cx, cy);
  // Holds how far the height falls short, and OnPaint takes the same amount off the upper area.
  // With steps one to one, 262 is needed, so a height of 200 gives 62 and leaves 130 - 62 = 68 for
  // that area. It is set before the check below because painting needs it even without the
  // controls.
  m_nCompression = 0;
  if (cy < YS(132) + YS(130)) m_nCompression = YS(130) + YS(132) - cy;
  // A size message can arrive while OnCreate has not yet made all the controls.
  if (!m_clock.m_hWnd || !m_level.m_hWnd || !m_deviceList.m_hWnd || !m_btnRefresh.m_hWnd || !m_btnStart.m_hWnd) return;
  // Centres the clock in the upper area: at one to one, (130 - 40) / 2 = 45 from the top, or (68 -
  // 40) / 2 = 14 when 62 is missing.
  const int clockTop = R.top + (YS(130) - m_nCompression - Y(40)) / 2;
  m_clock.MoveWindow(R.left + (R.Width() - X(120)) / 2, clockTop, X(120), Y(40), TRUE);
  const CRect meter(R.left + X(8), R.top + YS(130) + Y(10) - m_nCompression, R.right - X(8),
                    R.top + YS(130) + Y(10) - m_nCompression + Y(22));
  m_level.MoveWindow(&meter, TRUE);
  // The 25 on the left leave room for the device picture drawn in OnPaint. The 29 on the right
  // hold the refresh button, a gap of 3 and a width of 26.
  const CRect list(meter.left + X(25), meter.bottom + Y(10), meter.right - X(29), meter.bottom + Y(10) + Y(20));
  // The height given to a drop-down combo box includes its opened list, so 200 is passed although
  // the closed field is much lower.
  m_deviceList.MoveWindow(list.left, list.top, list.Width(), Y(200), TRUE);
  m_btnRefresh.MoveWindow(list.right + X(3), list.top, X(26), Y(20), TRUE);
  const int w = m_btnStart.GetStateImageWidth(), h = m_btnStart.GetStateImageHeight();
  const CRect start(R.left + (R.Width() - w) / 2, list.bottom + Y(24), R.left + (R.Width() - w) / 2 + w,
                    list.bottom + Y(24) + h);
  // Start and stop share one rectangle, as only one of them is shown at a time.
  m_btnStart.MoveWindow(&start, TRUE);
  m_btnStop.MoveWindow(&start, TRUE);
}

// OnPaint covers the whole client area, so erasing first would only cause flicker.
BOOL CAudioRecorderLibrarySubWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CAudioRecorderLibrarySubWnd::OnPaint() {
  CPaintDC dc(this);
  CRect R;
  GetClientRect(&R);
  CMemDC2 memory(&dc, &R);  // copied to the screen at the end of the scope
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  auto YS = [](int v) { return CDpiScale::ScaleYStep(v); };
  memory.FillSolidRect(&R, GetSkinColorLibraryPaneBk());
  // In a very low pane the shortfall can exceed the area, and the height must not turn negative.
  const int upperHeight = std::max(0, YS(130) - m_nCompression);
  const CRect upper(R.left, R.top + Y(1), R.right, R.top + Y(1) + upperHeight);
  memory.FillSolidRect(&upper, GetSkinColor80());
  for (SKINIMAGE* image : {GetSkinImageAudioRecorderCDLeft(), GetSkinImageAudioRecorderCDRight()}) {
    if (!image || !image->bitmap) continue;
    // Crops the picture instead of squeezing it. With a height of 120 and a shortfall of 40, 80
    // rows remain and drawing starts at row 20, so 20 rows are lost at the top and 20 at the
    // bottom.
    const int rows = std::max(0, image->height - m_nCompression);
    const int top = upper.top + (upper.Height() - rows) / 2;
    const int left = image == GetSkinImageAudioRecorderCDLeft() ? upper.left : upper.right - image->width;
    DrawSkinImage(&memory, image, CRect(left, top, left + image->width, top + rows), m_nCompression / 2, rows, m_blend);
  }
  memory.FillSolidRect(R.left, upper.bottom, R.Width(), YS(1), GetSkinColorSeparator());
  // The picture and the lower separator follow the real positions of the controls, so they stay
  // aligned with what Layout has set. GetWindowRect gives screen coordinates, which have to be
  // converted.
  if (m_level.m_hWnd && m_deviceList.m_hWnd) {
    CRect meter, list;
    m_level.GetWindowRect(&meter);
    ScreenToClient(&meter);
    m_deviceList.GetWindowRect(&list);
    ScreenToClient(&list);
    if (SKINIMAGE* device = GetSkinImageAudioRecorderDevice(); device && device->bitmap) {
      const int top = meter.bottom + Y(12);
      DrawSkinImage(&memory, device, CRect(R.left + X(8), top, R.left + X(8) + device->width, top + Y(20)), 0,
                    device->height, m_blend);
    }
    memory.FillSolidRect(R.left, list.top + Y(20) + YS(14), R.Width(), YS(1), GetSkinColorSeparator());
  }
}
