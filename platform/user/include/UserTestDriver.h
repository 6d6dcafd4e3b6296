// Drives the window manager from tests and tools: input at screen points, pumping until idle,
// and the pixels of any window (as painted into its top-level surface).
#pragma once

#include <string>
#include <vector>

#include "WinDef.h"

class CUserTestDriver {
 public:
  // Mouse input at a screen point; button 0 = left, 1 = right, 2 = middle. Goes through the
  // low-level hooks, capture and hit testing exactly as device input does.
  static void MouseMove(int x, int y);
  static void MouseDown(int x, int y, int button = 0);
  static void MouseUp(int x, int y, int button = 0);
  static void Click(int x, int y, int button = 0);
  static void DoubleClick(int x, int y, int button = 0);
  static void Wheel(int x, int y, int delta);  // WHEEL_DELTA (120) per notch
  // Files dropped at a screen point from outside the program (as from the desktop's file
  // manager): the pointer moves there, then the drop is queued for the window under it.
  static void DropFiles(int x, int y, const std::vector<std::u16string>& files);
  // Keyboard input to the focus window (or the active window).
  static void KeyDown(UINT vk);
  static void KeyUp(UINT vk);
  static void KeyPress(UINT vk);  // down and up
  static void TypeText(const char16_t* text);  // letters, digits, space and punctuation of a US layout
  // Dispatches this thread's messages (posted, input, paint, due timers) until none is left or
  // maxMs passes; returns how many it dispatched. Stops early at WM_QUIT, which stays queued.
  static int PumpUntilIdle(DWORD maxMs = 2000);
  // Pumps for the given time (timers fire).
  static void PumpFor(DWORD ms);
  // Pixels of a window (whole window, or its client area) as 0xAARRGGBB, row by row.
  static bool ReadPixels(HWND hwnd, bool client, std::vector<DWORD>& pixels, int& width, int& height);
  // One pixel at client coordinates as 0xAARRGGBB (0 outside).
  static DWORD Pixel(HWND hwnd, int x, int y);
  static bool SavePng(HWND hwnd, const std::string& path, bool client = false);
  // Dialogs and message boxes: the topmost visible window of the dialog class ("#32770") on the
  // calling thread, optionally with this title (NULL when there is none); and a press of one of
  // its buttons by id, posted as the button's WM_COMMAND (FALSE when the dialog has no such
  // enabled button). Meant for timer callbacks or hooks that answer a modal dialog in a test.
  static HWND FindDialog(const char16_t* title = nullptr);
  static BOOL PressDialogButton(HWND dialog, int id);
  // A device interface arriving or going (DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE, ...), as the
  // system tells it: WM_DEVICECHANGE to the windows registered for that class's interfaces, on
  // their threads (pump to see it). Classes and names as UserDevices.h gives them.
  static void DeviceInterfaceChange(WPARAM event, const GUID& interfaceClass, const char16_t* name);
  // Resets the shared input state (focus, capture, tracking, keys, cursor) between tests.
  static void ResetInput();
};
