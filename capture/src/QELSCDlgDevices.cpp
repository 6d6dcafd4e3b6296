// The main panel's microphone and system-audio rows: the microphone list (DirectSound
// descriptions matched to the device enumerator's names, one wave-in id per listed row), the
// switches, the choice of another microphone, the level meter on the chosen device, and whether
// any sound output can be recorded as the system audio.
#include <cstdio>
#include <cstdlib>

#include "Dbt.h"
#include "DpiScale.h"
#include "Rpc.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/QELSCDlg.h"
#include "dshow.h"
#include "dsound.h"

namespace Capture {

namespace {

// DirectSound calls this once per capture device, and returning TRUE keeps the enumeration going.
// A device whose GUID cannot be turned into text is skipped instead of ending the list there.
BOOL CALLBACK CaptureDeviceFound(LPGUID guid, LPCWSTR description, LPCWSTR, LPVOID context) {
  if (!guid) return TRUE;  // the primary capture driver
  RPC_WSTR text = nullptr;
  if (UuidToStringW(guid, &text) != RPC_S_OK) return TRUE;
  // Both strings are copied into the entry before the RPC text is freed. UuidToStringW writes
  // lower-case hex without braces, the form OnDeviceChange later searches for inside a device's
  // interface path.
  static_cast<std::vector<CaptureDevice>*>(context)->push_back({CString((LPCWSTR)text), CString(description)});
  RpcStringFreeW(&text);
  return TRUE;
}

// Counts real outputs into the int behind context. The entry with a null GUID stands for the
// primary driver, not a device of its own, so counting it would count one output twice.
BOOL CALLBACK OutputFound(LPGUID guid, LPCWSTR, LPCWSTR, LPVOID context) {
  if (guid) ++*static_cast<int*>(context);
  return TRUE;
}

CString NoSystemAudioText() {
  return AppString(u"OrvaneCapture", u"IDS_NO_SYSTEM_AUDIO",
                   u"No system audio can be recorded: no sound output here can be recorded.");
}

// Gives an empty string when the property is missing or is not a string, so callers test for
// emptiness alone. The BSTR is copied before VariantClear frees it.
CString ReadText(IPropertyBag* bag, LPCWSTR name) {
  VARIANT v;
  VariantInit(&v);
  CString text;
  if (SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal) text = v.bstrVal;
  VariantClear(&v);
  return text;
}

}  // namespace

// Appends to m_captureDevices without clearing it, so the caller has to empty the vector first or
// devices would be listed twice.
void CQELSCDlg::EnumCaptureDevices() { DirectSoundCaptureEnumerateW(CaptureDeviceFound, &m_captureDevices); }

// Needs m_captureDevices filled beforehand, because the names shown are taken from it. A
// successful CoInitialize, even one that finds COM already initialised, has to be paired with the
// CoUninitialize at the end; when it fails, the list stays empty.
void CQELSCDlg::FillMicrophoneList() {
  if (FAILED(CoInitialize(nullptr))) return;
  ICreateDevEnum* devices = nullptr;
  IEnumMoniker* monikers = nullptr;
  // CreateClassEnumerator answers S_FALSE with a null enumerator for an empty category. That
  // passes SUCCEEDED, hence the comparison with S_OK.
  if (SUCCEEDED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                 (void**)&devices)) &&
      devices->CreateClassEnumerator(CLSID_AudioInputDeviceCategory, &monikers, 0) == S_OK && monikers) {
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
      IPropertyBag* bag = nullptr;
      if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, (void**)&bag))) {
        CString name = ReadText(bag, u"Description");
        if (name.IsEmpty()) name = ReadText(bag, u"FriendlyName");
        if (!name.IsEmpty()) {
          CString shown = name;
          // The search accepts a shortened name: "Microphone (USB Audio" is found in "Microphone
          // (USB Audio Device)", and the row then shows the longer text. OnDeviceChange compares
          // the row's text with the descriptions exactly, so a row left with its short name would
          // not be recognised when its device is removed.
          for (const CaptureDevice& d : m_captureDevices)
            if (d.description.Find(name) >= 0) {
              shown = d.description;
              break;
            }
          // InsertString at the current count appends without sorting, so row n of the list and
          // m_waveInIds[n] stay the same device.
          int row = m_cmbMicrophone.GetCount();
          m_cmbMicrophone.InsertString(row, shown);
          m_cmbMicrophone.SetItemHeight(row, CDpiScale::ScaleYStep(24));
          // One id per listed row, so a row always meters and records its own device; a row
          // without a wave-in id takes the system's default device.
          VARIANT v;
          VariantInit(&v);
          int id = -1;
          if (SUCCEEDED(bag->Read(u"WaveInID", &v, nullptr)) && v.vt == VT_I4) {
            id = v.lVal;
            printf("WaveIn ID: %d\n", id);
          }
          VariantClear(&v);
          m_waveInIds.push_back(id);
          CString path = ReadText(bag, u"DevicePath");
          if (!path.IsEmpty()) printf("Device path: %s\n", CStringA(path).GetString());
        }
        bag->Release();
      }
      moniker->Release();
    }
  }
  // Both interfaces are released before CoUninitialize, as COM objects must not be used once COM
  // is shut down on the thread.
  if (monikers) monikers->Release();
  if (devices) devices->Release();
  CoUninitialize();
}

// The list, the descriptions and the wave-in ids are emptied together because they describe the
// same devices. The DirectSound pass comes first since FillMicrophoneList matches against its
// result. ResetContent also drops the selection, which is left to the callers to set.
void CQELSCDlg::RebuildMicrophoneList() {
  m_cmbMicrophone.ResetContent();
  m_captureDevices.clear();
  m_waveInIds.clear();
  EnumCaptureDevices();
  FillMicrophoneList();
}

void CQELSCDlg::SetUpMicrophone() {
  RebuildMicrophoneList();
  const int rows = m_cmbMicrophone.GetCount();
  // m_nMicrophone is the wish to record the microphone, m_bMicrophoneOn whether it is really on.
  // Switch state 1 is on and 2 is off.
  if (!m_nMicrophone || rows == 0) {
    m_swMicrophone.SetState(2);
    m_bMicrophoneOn = 0;
    CString text = rows ? AppString(u"OrvaneCapture", u"IDS_NO_SELECTMIRCROPHONE", u"No microphone selected")
                        : AppString(u"OrvaneCapture", u"IDS_NO_MIRCROPHONE", u"No microphone detected");
    // The message is an extra row without a wave-in id. With two devices it becomes row 2 while
    // m_waveInIds has size 2, so the range check in OnSelchangeMicrophone ignores it.
    m_cmbMicrophone.SetCurSel(m_cmbMicrophone.InsertString(rows, text));
    m_cmbMicrophone.EnableWindow(FALSE);
    // With devices listed, this branch is reached only when m_nMicrophone is already 0, so just
    // the empty case has to clear it.
    if (!rows) m_nMicrophone = 0;
    return;
  }
  if (OpenLevelMeter()) {
    m_swMicrophone.SetState(1);
    m_bMicrophoneOn = 1;
    m_cmbMicrophone.SetCurSel(0);
    // The name is kept so that RefreshMicrophoneList can find the same device again after row
    // numbers have shifted.
    m_cmbMicrophone.GetLBText(0, m_strMicrophone);
  } else {
    m_nMicrophone = 0;
    m_bMicrophoneOn = 0;
    m_swMicrophone.SetState(2);
    m_cmbMicrophone.EnableWindow(FALSE);
  }
}

bool CQELSCDlg::HasSystemAudioSource() {
  int outputs = 0;
  return SUCCEEDED(DirectSoundEnumerateW(OutputFound, &outputs)) && outputs > 0;
}

// Sets the state but not the switch itself; BuildUI does that afterwards. m_nSystemAudio keeps the
// wish even when no output exists, so OnDeviceChange can turn the audio on once one arrives.
void CQELSCDlg::SetUpSystemAudio() {
  m_bSystemAudioChecked = 1;
  m_bSystemAudioSource = HasSystemAudioSource();
  m_bSystemAudioOn = m_nSystemAudio && m_bSystemAudioSource;
}

void CQELSCDlg::OnSystemAudioSwitch() {
  if (m_swSystemAudio.GetState() != 1) {
    // The wish is cleared along with the state; otherwise the next device arrival would switch the
    // audio back on.
    m_bSystemAudioOn = m_nSystemAudio = 0;
    return;
  }
  // Switched on where nothing can be recorded: it goes back off and says so.
  m_bSystemAudioSource = HasSystemAudioSource();
  if (!m_bSystemAudioSource) {
    m_swSystemAudio.SetState(2);
    m_bSystemAudioOn = 0;
    ShowNotice(NoSystemAudioText());
    return;
  }
  m_bSystemAudioOn = m_nSystemAudio = 1;
}

void CQELSCDlg::OnMicrophoneSwitch() {
  if (m_swMicrophone.GetState() != 1) {
    // Closing brings an MM_WIM_CLOSE message later. By then the switch is off and m_hWaveIn is
    // null, so OnWaveInClose does nothing with it.
    CloseLevelMeter();
    m_cmbMicrophone.SetCurSel(m_cmbMicrophone.InsertString(
        m_cmbMicrophone.GetCount(), AppString(u"OrvaneCapture", u"IDS_NO_SELECTMIRCROPHONE", u"No microphone selected")));
    m_cmbMicrophone.EnableWindow(FALSE);
    m_bMicrophoneOn = m_nMicrophone = 0;
    if (m_sliderLevel.m_hWnd) m_sliderLevel.SetPos(0);
    return;
  }
  // Rebuilding also removes the message row that was added when the switch went off.
  RebuildMicrophoneList();
  if (m_cmbMicrophone.GetCount() > 0) {
    m_nWaveInId = m_waveInIds.empty() ? -1 : m_waveInIds[0];
    if (OpenLevelMeter()) {
      m_cmbMicrophone.EnableWindow(TRUE);
      m_cmbMicrophone.SetCurSel(0);
      m_bMicrophoneOn = m_nMicrophone = 1;
    } else {
      ShowNotice(AppString(u"OrvaneCapture", u"IDS_MICROPHONE_INVALID", u"Selected microphone is invalid"));
    }
    return;
  }
  CString none = AppString(u"OrvaneCapture", u"IDS_NO_MIRCROPHONE", u"No microphone detected");
  m_cmbMicrophone.SetCurSel(m_cmbMicrophone.AddString(none));
  m_cmbMicrophone.EnableWindow(FALSE);
  ShowNotice(none);
  m_swMicrophone.SetState(2);
}

void CQELSCDlg::OnSelchangeMicrophone() {
  const int row = m_cmbMicrophone.GetCurSel();
  if (row < 0 || row >= (int)m_waveInIds.size() || m_waveInIds[row] == m_nWaveInId) return;
  // Closing the old device brings an MM_WIM_CLOSE message, which OnWaveInClose would otherwise
  // take for a lost microphone and switch everything off. The flag covers one such message.
  m_bMeterSwitching = 1;
  m_nWaveInId = m_waveInIds[row];
  CloseLevelMeter();
  OpenLevelMeter();
}

void CQELSCDlg::RefreshMicrophoneList() {
  RebuildMicrophoneList();
  const int rows = m_cmbMicrophone.GetCount();
  if (rows == 0) {
    m_cmbMicrophone.SetCurSel(
        m_cmbMicrophone.AddString(AppString(u"OrvaneCapture", u"IDS_NO_MIRCROPHONE", u"No microphone detected")));
    m_cmbMicrophone.EnableWindow(FALSE);
    m_swMicrophone.SetState(2);
    // Off as the switch shows it: no meter on a device that is gone, no microphone asked of the
    // next recording.
    CloseLevelMeter();
    m_bMicrophoneOn = m_nMicrophone = 0;
    if (m_sliderLevel.m_hWnd) m_sliderLevel.SetPos(0);
    return;
  }
  // The choice is found by name, not by row. If "B" was chosen from A, B and a new C is now listed
  // first, the rows are C, A, B and chosen becomes 2. Without a match, row 0 is taken and its name
  // remembered.
  int chosen = 0;
  for (int i = 0; i < rows; ++i) {
    m_cmbMicrophone.SetItemHeight(i, CDpiScale::ScaleYStep(20));
    CString text;
    m_cmbMicrophone.GetLBText(i, text);
    if (!m_strMicrophone.IsEmpty() && text.CompareNoCase(m_strMicrophone) == 0 && chosen == 0) chosen = i;
  }
  m_cmbMicrophone.SetCurSel(chosen);
  if (chosen == 0) m_cmbMicrophone.GetLBText(0, m_strMicrophone);
  m_cmbMicrophone.EnableWindow(TRUE);
}

LRESULT CQELSCDlg::OnDeviceChange(WPARAM event, LPARAM data) {
  // An output that can be recorded came or went: between recordings the system-audio switch
  // follows, on again where the option asks for it.
  if ((event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) && m_nRecordState == 1 &&
      m_swSystemAudio.m_hWnd) {
    m_bSystemAudioSource = HasSystemAudioSource();
    // Worked out from the wish, not from the present state: with m_nSystemAudio at 1, losing the
    // last output gives 0 and its return gives 1. The switch is touched only when the result
    // differs.
    const int on = m_nSystemAudio && m_bSystemAudioSource;
    if (on != m_bSystemAudioOn) {
      m_bSystemAudioOn = on;
      m_swSystemAudio.SetState(on ? 1 : 2);
    }
  }
  if (m_swMicrophone.GetState() != 1) return TRUE;
  if (event == DBT_DEVICEARRIVAL) {
    // While a recording runs (state 2), the list and its selection are left alone.
    if (m_nRecordState != 2) RefreshMicrophoneList();
    return TRUE;
  }
  if (event != DBT_DEVICEREMOVEPENDING && event != DBT_DEVICEREMOVECOMPLETE) return TRUE;
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  // The data's layout depends on dbch_devicetype, so the type is checked before the cast below
  // that reads dbcc_name.
  if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE || m_captureDevices.empty()) return TRUE;
  CString selected;
  m_cmbMicrophone.GetWindowText(selected);
  if (selected.IsEmpty()) return TRUE;
  const CString name(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data)->dbcc_name);
  for (const CaptureDevice& device : m_captureDevices) {
    if (device.description != selected) continue;
    if (device.id.IsEmpty() || name.Find(device.id) < 0) break;
    // The chosen microphone goes: a recording, running or paused, stops and is saved.
    if (m_nRecordState == 2 || m_nRecordState == 4) {
      m_bDevicesChanged = 1;
      StopAndSave(1);
    }
    RefreshMicrophoneList();
    break;
  }
  return TRUE;
}

// Opens the chosen device and starts two small buffers whose data arrives at OnWaveInData as
// window messages. It expects no meter to be open, since it overwrites the handle and the buffer
// pointer. An id of -1 becomes WAVE_MAPPER when cast to UINT, which is the system's default
// device.
bool CQELSCDlg::OpenLevelMeter() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  // Two channels of 16 bits make 4 bytes a frame, and 44100 frames of 4 bytes make 176400 bytes a
  // second.
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 176400;
  if (waveInOpen(&m_hWaveIn, (UINT)m_nWaveInId, &format, (DWORD_PTR)m_hWnd, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
    m_hWaveIn = nullptr;
    return false;
  }
  // One block serves both headers, 512 bytes each, or 128 frames (about 2.9 ms). With two, the
  // driver can fill one while the window handles the other.
  m_pWaveBuffer = static_cast<char*>(std::calloc(1, 1024));
  bool ok = m_pWaveBuffer != nullptr;
  for (int i = 0; ok && i < 2; ++i) {
    m_waveHdr[i] = WAVEHDR{};
    m_waveHdr[i].lpData = m_pWaveBuffer + 512 * i;
    m_waveHdr[i].dwBufferLength = 512;
    ok = waveInPrepareHeader(m_hWaveIn, &m_waveHdr[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR &&
         waveInAddBuffer(m_hWaveIn, &m_waveHdr[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
  }
  if (ok) ok = waveInStart(m_hWaveIn) == MMSYSERR_NOERROR;
  // A failure after the open is undone here. CloseLevelMeter copes with a half-built state because
  // it unprepares just the headers marked as prepared and may free a null pointer.
  if (!ok) CloseLevelMeter();
  return ok;
}

// Calling it with no meter open is harmless. The order matters: waveInReset returns the queued
// buffers, without which they could not be unprepared nor the device closed, and the memory is
// freed after the driver has let go of it.
void CQELSCDlg::CloseLevelMeter() {
  if (m_hWaveIn) {
    waveInReset(m_hWaveIn);
    for (WAVEHDR& header : m_waveHdr)
      if (header.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(m_hWaveIn, &header, sizeof(WAVEHDR));
    waveInClose(m_hWaveIn);
    m_hWaveIn = nullptr;
  }
  std::free(m_pWaveBuffer);
  m_pWaveBuffer = nullptr;
}

// Data messages still queued after a close find m_hWaveIn null and are dropped.
LRESULT CQELSCDlg::OnWaveInData(WPARAM, LPARAM lParam) {
  auto* header = reinterpret_cast<WAVEHDR*>(lParam);
  if (!m_hWaveIn || !header) return 0;
  const auto* samples = reinterpret_cast<const int16_t*>(header->lpData);
  int level = 0;
  // Takes the peak of each frame's second sample, the right channel. Widening to int first lets
  // -32768 become 32768, and the shift by 6 turns that into 512, the top of the slider's range;
  // 16384 gives 256.
  for (DWORD i = 0; i < header->dwBytesRecorded / 4; ++i) level = std::max(level, std::abs((int)samples[2 * i + 1]) >> 6);
  // The meter rises at once but falls by 4 a buffer: after 300, a quiet buffer shows 296. From
  // full scale to zero takes 128 buffers, roughly 0.4 seconds.
  if (level < m_nLastLevel) level = std::max(0, m_nLastLevel - 4);
  // The buffer goes back to the driver after its samples are read, as it may be overwritten from
  // then on. Without this call the meter would stop after two buffers.
  waveInAddBuffer(m_hWaveIn, header, sizeof(WAVEHDR));
  if (m_swMicrophone.GetState() == 1 && m_sliderLevel.m_hWnd) m_sliderLevel.SetPos(std::min(level, 512));
  m_nLastLevel = level;
  return 0;
}

LRESULT CQELSCDlg::OnWaveInClose(WPARAM device, LPARAM) {
  if (m_bMeterSwitching) {
    m_bMeterSwitching = 0;
    return 0;
  }
  if (m_swMicrophone.GetState() != 1) {
    // The meter's device went after the switch was turned off (the removal came first).
    if (m_hWaveIn && (HWAVEIN)device == m_hWaveIn) CloseLevelMeter();
    return 0;
  }
  // The system closed the meter's device: the microphone was lost.
  CloseLevelMeter();
  RebuildMicrophoneList();
  const int rows = m_cmbMicrophone.GetCount();
  const CString text = rows ? AppString(u"OrvaneCapture", u"IDS_NO_SELECTMIRCROPHONE", u"No microphone selected")
                            : AppString(u"OrvaneCapture", u"IDS_NO_MIRCROPHONE", u"No microphone detected");
  m_cmbMicrophone.SetCurSel(m_cmbMicrophone.InsertString(rows, text));
  m_cmbMicrophone.EnableWindow(FALSE);
  m_bMicrophoneOn = m_nMicrophone = 0;
  m_swMicrophone.SetState(2);
  if (m_sliderLevel.m_hWnd) m_sliderLevel.SetPos(0);
  return 0;
}

}  // namespace Capture
