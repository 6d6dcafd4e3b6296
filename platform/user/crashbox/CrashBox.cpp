// orvane-crashbox: shows the message box a crashing program asked for, from a process of its own
// (the crashing one cannot run a window safely). The kernel starts it as
//   orvane-crashbox --caption <text> --type <MB_ flags> --text <text>
// and waits for it; the exit code is the button chosen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Utf.h"
#include "WinUser.h"

int main(int argc, char** argv) {
  std::string caption, text;
  UINT type = MB_OK;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--caption") == 0) caption = argv[i + 1];
    else if (strcmp(argv[i], "--type") == 0) type = (UINT)strtoul(argv[i + 1], nullptr, 10);
    else if (strcmp(argv[i], "--text") == 0) text = argv[i + 1];
  }
  // Without a display nobody could answer the box: the message goes to the error output.
  const char* display = getenv("DISPLAY");
  const char* headless = getenv("ORVANE_HEADLESS");
  if (!display || !*display || (headless && strcmp(headless, "1") == 0)) {
    fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return IDOK;
  }
  std::u16string wideText = Utf8ToUtf16(text), wideCaption = Utf8ToUtf16(caption);
  return MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), type | MB_SETFOREGROUND);
}
