// The Video for Windows side of the recorder: the AVI writer of the record thread, joining the
// temporary video with a recorded WAV file or moving it into place, and the compressor list.
#include <algorithm>
#include <cstring>

#include "RecorderView.h"
#include "WinGlobal.h"

namespace {

BOOL CALLBACK SaveProgressCallback(int percent) {
  // The message carries an address and is handled after this returns, so the percentage has to
  // live in a global, not a local.
  g_nProgress = percent;
  PostMessageW(g_hProgressWnd, WM_RECORD_PROGRESS, 0, reinterpret_cast<LPARAM>(&g_nProgress));
  return FALSE;  // go on
}

DWORD CALLBACK MoveProgressRoutine(LARGE_INTEGER total, LARGE_INTEGER moved, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                                   DWORD reason, HANDLE, HANDLE, LPVOID) {
  if (reason != CALLBACK_STREAM_SWITCH) {
    // An empty file is all moved at once.
    g_nProgress = total.QuadPart > 0 ? (int)(moved.QuadPart * 100.0 / total.QuadPart) : 100;
    PostMessageW(g_hProgressWnd, WM_RECORD_PROGRESS, 0, reinterpret_cast<LPARAM>(&g_nProgress));
  }
  return PROGRESS_CONTINUE;
}

}  // namespace

// Captures one frame to learn the format, opens the file and its compressed stream, then writes
// frames until the state is neither running nor paused. Returns 1 after a normal stop, 0 when the
// first capture, the setup or a frame write fails.
int CRecorderView::WriteAviFile() {
  VideoParams& v = Video();
  BITMAPINFOHEADER* header = CaptureGdiFrame(true);
  if (!header) return 0;
  AVIFileInit();
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr, compressed = nullptr;
  AVICOMPRESSOPTIONS options{};
  AVICOMPRESSOPTIONS* optionList[1] = {&options};
  // Shared by the exits after AVIFileInit. Handles not yet opened are null and skipped; streams go
  // before the file that holds them, and AVIFileExit comes last to balance AVIFileInit.
  auto close = [&] {
    AVISaveOptionsFree(1, optionList);
    if (compressed) AVIStreamRelease(compressed);
    if (stream) AVIStreamRelease(stream);
    if (file) AVIFileRelease(file);
    AVIFileExit();
    FreeFrameDib();
  };
  AVISTREAMINFOW info{};
  info.fccType = streamtypeVIDEO;
  info.fccHandler = 0;
  info.dwScale = (DWORD)v.m_nAviScale;
  info.dwRate = (DWORD)v.m_nAviRate;
  info.dwSuggestedBufferSize = header->biSizeImage;
  // A negative biHeight marks a top-down bitmap, while the stream's rectangle needs the plain
  // height.
  info.rcFrame = RECT{0, 0, header->biWidth, header->biHeight < 0 ? -header->biHeight : header->biHeight};
  options.fccType = streamtypeVIDEO;
  options.fccHandler = (DWORD)v.m_dwAviHandler;
  options.dwKeyFrameEvery = (DWORD)v.m_nAviRate;
  options.dwQuality = (DWORD)v.m_nAviQuality;
  options.dwBytesPerSecond = 0;
  options.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
  // The chain stops at the first failure, as each step needs the handle made by the one before.
  // The format passed is the header plus its colour table, 4 bytes an entry.
  if (AVIFileOpenW(&file, v.m_strTempVideo.GetString(), OF_WRITE | OF_CREATE, nullptr) != AVIERR_OK ||
      AVIFileCreateStreamW(file, &stream, &info) != AVIERR_OK ||
      AVIMakeCompressedStream(&compressed, stream, &options, nullptr) != AVIERR_OK ||
      AVIStreamSetFormat(compressed, 0, header, (LONG)(header->biSize + header->biClrUsed * 4)) != AVIERR_OK) {
    close();
    return 0;
  }
  FreeFrameDib();

  BeginRecordState();  // a stop already made stays
  DWORD start = timeGetTime();
  // At least 1, because 0 in this field means that no frame has been taken yet.
  RecordSetFirstFrameTick(*m_pSettings, std::max<int64_t>(1, (int64_t)GetTickCount64()));  // the sound begins here
  int64_t index = 0, last = -1;
  bool first = true, written = true;
  while (v.m_nState.load() == kRecordRunning) {
    if (!first) {
      DWORD elapsed = timeGetTime() - start;
      // The frame number comes from the clock, so slow captures skip numbers instead of stretching
      // the video: at a 100 ms interval, 250 ms elapsed gives 2. With an interval outside 1 to
      // 1000 the frames are simply counted.
      index = v.m_nAviInterval > 0 && v.m_nAviInterval <= 1000
                  ? (int64_t)((1000.0 / v.m_nAviInterval) * (elapsed / 1000.0))
                  : index + 1;
    }
    first = false;
    BITMAPINFOHEADER* frame = CaptureGdiFrame(true);
    // Past 0, a number has to exceed the last one written; a capture that falls into the same
    // interval again is not written.
    if (frame && (index == 0 || index > last)) {
      BYTE* bits = reinterpret_cast<BYTE*>(frame) + frame->biSize;
      if (AVIStreamWrite(compressed, (LONG)index, 1, bits, (LONG)frame->biSizeImage, 0, nullptr, nullptr) !=
          AVIERR_OK) {
        written = false;
        break;
      }
      FreeFrameDib();
      last = index;
    }
    if (v.m_nState.load() == kRecordPaused) {
      DWORD began = timeGetTime();
      while (v.m_nState.load() == kRecordPaused) Pause(50);
      // Moving the start forward by the length of the pause keeps it out of the elapsed time, so
      // numbering resumes where it left off instead of jumping.
      start += timeGetTime() - began;
    } else {
      DWORD interval = v.m_nAviInterval > 0 ? (DWORD)v.m_nAviInterval : 0;
      // The interval is waited out in slices of 50 so that a stop is noticed early: 120 becomes
      // two slices and a remainder of 20, which is skipped unless the state is still running.
      for (DWORD slice = 0; slice < interval / 50 && v.m_nState.load() != kRecordStop; ++slice) Pause(50);
      if (v.m_nState.load() == kRecordRunning) Pause(interval % 50);
    }
  }
  close();
  return written ? 1 : 0;
}

// Fills the save options for one stream according to its type; anything but video or audio is
// refused. The audio format allocated here belongs to the options, and MergeWithAudio releases it
// with AVISaveOptionsFree.
bool CRecorderView::MakeCompressOptions(AVICOMPRESSOPTIONS* options, PAVISTREAM stream) {
  const AudioParams* a = m_pSettings->m_pAudioParams;
  AVISTREAMINFOW info{};
  if (AVIStreamInfoW(stream, &info, sizeof(info)) != AVIERR_OK) return false;
  *options = AVICOMPRESSOPTIONS{};
  bool interleave = a && a->m_bInterleave;
  DWORD every = 1;
  if (a) {
    // The period is wanted in frames, so milliseconds are converted: 500 ms at 25 frames per
    // second gives 12. Results below 1, as from a zero rate, become 1.
    int period = a->m_bInterleaveInFrames ? a->m_nInterleave : (int)(Video().m_nFrameRate * a->m_nInterleave / 1000.0);
    every = period >= 1 ? (DWORD)period : 1;
  }
  if (info.fccType == streamtypeVIDEO) {
    options->fccType = streamtypeVIDEO;
    options->dwKeyFrameEvery = 0xFFFFFFFF;
    options->dwQuality = 0xFFFFFFFF;
    options->dwFlags = AVICOMPRESSF_DATARATE | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
  } else if (info.fccType == streamtypeAUDIO) {
    options->fccType = streamtypeAUDIO;
    options->dwFlags = AVICOMPRESSF_VALID;
    LONG size = 0;
    // The call with a null buffer only asks for the size; the second one fills the buffer.
    if (AVIStreamReadFormat(stream, 0, nullptr, &size) == AVIERR_OK && size > 0) {
      options->lpFormat = GlobalAlloc(GMEM_FIXED, (SIZE_T)size);
      if (options->lpFormat && AVIStreamReadFormat(stream, 0, options->lpFormat, &size) == AVIERR_OK)
        options->cbFormat = (DWORD)size;
    }
  } else {
    return false;
  }
  // The period below is set either way, but takes effect only with this flag.
  if (interleave) options->dwFlags |= AVICOMPRESSF_INTERLEAVE;
  options->dwInterleaveEvery = every;
  return true;
}

// Saves the video and one WAV file as the two streams of the output. A failed step skips the later
// ones through ok, and all paths reach the cleanup at the end.
bool CRecorderView::MergeWithAudio(const CString& video, const CString& wav, const CString& output) {
  AVIFileInit();
  PAVISTREAM streams[2] = {nullptr, nullptr};
  auto open = [](const CString& path, DWORD type, PAVISTREAM* editable) {
    PAVISTREAM opened = nullptr;
    if (AVIStreamOpenFromFileW(&opened, path, type, 0, OF_READ | OF_SHARE_DENY_NONE, nullptr) != AVIERR_OK) return false;
    // The editable stream is stored before its type is checked, so the caller's cleanup releases
    // it even when this returns false. The opened stream's own reference is dropped here.
    bool ok = CreateEditableStream(editable, opened) == AVIERR_OK;
    AVIStreamRelease(opened);
    AVISTREAMINFOW info{};
    return ok && AVIStreamInfoW(*editable, &info, sizeof(info)) == AVIERR_OK && info.fccType == type;
  };
  bool ok = open(video, streamtypeVIDEO, &streams[0]) && open(wav, streamtypeAUDIO, &streams[1]);
  AVICOMPRESSOPTIONS options[2] = {};
  AVICOMPRESSOPTIONS* optionList[2] = {&options[0], &options[1]};
  ok = ok && MakeCompressOptions(&options[0], streams[0]) && MakeCompressOptions(&options[1], streams[1]) &&
       AVISaveVW(output, nullptr, SaveProgressCallback, 2, streams, optionList) == AVIERR_OK;
  AVISaveOptionsFree(2, optionList);
  for (PAVISTREAM s : streams)
    if (s) AVIStreamRelease(s);
  AVIFileExit();
  return ok;
}

// At most one sound file ends up in the output: the microphone's is tried first, the system
// audio's only if that one was not recorded or could not be merged. Without sound the video is
// just moved.
int CRecorderView::MergeOrMove() {
  const RecorderSettings& s = *m_pSettings;
  const AudioParams* a = s.m_pAudioParams;
  CString video = Video().m_strTempVideo.Get(), output = s.m_strOutputPath.Get();
  const bool microphone = s.m_bRecordAudio && a && a->m_bMicrophone;
  const bool system = s.m_bRecordAudio && a && a->m_bSystemAudio;
  if (microphone && MergeWithAudio(video, a->m_strMicrophoneFile.Get(), output)) return kGrabcoreSuccess;
  if (system && MergeWithAudio(video, a->m_strSystemAudioFile.Get(), output)) return kGrabcoreSuccess;
  // Recorded sound that could not be joined is not dropped by moving the video alone into
  // place: the temporary files stay for another try.
  if (microphone || system) return kGrabcoreMergeFailed;
  // The copy flag lets the move succeed when the temporary folder and the target are on different
  // volumes.
  return MoveFileWithProgressW(video, output, MoveProgressRoutine, nullptr, MOVEFILE_COPY_ALLOWED) ? kGrabcoreSuccess
                                                                                                   : kGrabcoreMergeFailed;
}

// Offers a captured frame to the installed video compressors and lists those that take it, up to
// 30. Slots past the last accepted one are left untouched.
int CRecorderView::GetCompressorList(CompressorList* list) {
  BITMAPINFOHEADER* header = CaptureGdiFrame(true);
  if (!list || !header) return 1;
  ICINFO scratch[30];
  int accepted = 0;
  // i walks the installed compressors while accepted counts those kept, so a refused one's slot is
  // reused: if entry 0 is refused, entry 1 is read into slot 0.
  for (DWORD i = 0; accepted < 30 && ICInfo(ICTYPE_VIDEO, i, &scratch[accepted]); ++i) {
    ICINFO& entry = scratch[accepted];
    if (entry.fccHandler == mmioFOURCC('V', 'I', 'F', 'P')) continue;
    HIC hic = ICOpen(entry.fccType, entry.fccHandler, ICMODE_QUERY);
    if (!hic) continue;
    // With no output format given, this asks whether the compressor can take the frame's format at
    // all.
    if (ICCompressQuery(hic, reinterpret_cast<BITMAPINFO*>(header), nullptr) == ICERR_OK) {
      ICGetInfo(hic, &entry, sizeof(entry));
      list->strDescription[accepted] = CString(entry.szDescription);
      list->fccHandler[accepted] = entry.fccHandler;
      ++accepted;
    }
    ICClose(hic);
  }
  return 1;
}
