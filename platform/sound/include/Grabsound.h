// Grabsound, the audio recording library (Grabsound.so beside the programs, loaded as
// "Grabsound.dll" and bound by name): it records the microphone and the system audio named in the
// settings block's AudioParams into WAV files of its own naming in the block's temporary folder.
//
// Order of a host: InitAudioRecorder (names the files, opens the devices), StartAudioRecorder,
// PauseAudioRecorder for each pause and each resume, StopAudioRecorder, WaitAudioStopEventEnd
// (returns at once when nothing was started); then FreeLibrary. After the wait the two file names
// and m_bSystemAudioUnusable are final and both files complete.
//
// Init and Start return 1 on success and 0 on failure; the others return 0. Files hold as much
// audio as the recording ran unpaused on the kernel clock; a source that stops delivering (a
// removed device, or the host's device-changed callback saying so) continues as silence.
#pragma once

#include <cstdint>

struct RecorderSettings;

extern "C" {
int InitAudioRecorder(RecorderSettings* settings);
int StartAudioRecorder();
int PauseAudioRecorder();
int StopAudioRecorder();
int WaitAudioStopEventEnd();
}

typedef int (*PFN_InitAudioRecorder)(RecorderSettings*);
typedef int (*PFN_GrabsoundCall)();  // Start, Pause, Stop, WaitAudioStopEventEnd
