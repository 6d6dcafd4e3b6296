// SDL's capture devices as the sound stand-in shows them to every interface it serves (wave
// input, DirectSound enumeration, the device enumerator, Grabsound): one list, in SDL's order.
// Monitors of outputs (system audio) are kept apart from the microphones.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

struct SoundCaptureDevice {
  std::string sdlName;    // SDL's name, to open it with
  std::u16string name;    // the full name shown to the user
  GUID guid{};            // the same for the same device in every listing
  bool monitor = false;   // a monitor source of an output: system audio
};

// $ORVANE_SOUND_CAPTURE=none hides every capture device (read at each listing): the machine
// without a microphone, as SDL's dummy and disk drivers always report one.
bool SoundCaptureSwitchedOff();
// $ORVANE_SOUND_MONITOR=<SDL name> takes that capture device as a monitor source (system audio),
// no microphone: for tests of the system audio on drivers without monitors.

// SDL's audio is brought up once per caller (counted), with monitor sources listed; false when
// no audio driver starts. Every successful acquire is paired with a release.
bool SoundAcquireAudio();
void SoundReleaseAudio();

// Every capture device SDL reports now, monitors included (empty without audio).
std::vector<SoundCaptureDevice> SoundListCaptureDevices();
// The microphones: capture devices that are no monitor. Their positions are the wave-in ids.
std::vector<SoundCaptureDevice> SoundListMicrophones();
// The first monitor source, if any.
bool SoundFindMonitor(SoundCaptureDevice* device);

// The interface name of a capture device in WM_DEVICECHANGE broadcasts: it holds the device's
// GUID as UuidToStringW writes it.
std::u16string SoundInterfaceName(const SoundCaptureDevice& device);

// While a window is registered for device interfaces, SDL's capture devices are watched: each
// one that arrives or goes is broadcast (UserDevices.h), and an open wave input whose device went
// is told (the wave-in side's SoundWaveInDevicesChanged).
void SoundWaveInDevicesChanged(const std::vector<SoundCaptureDevice>& now, const std::vector<unsigned>& removedIds);
