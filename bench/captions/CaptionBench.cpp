// One keystroke in the caption editor on a 2,000-character caption: the character inserted, the
// whole text laid out at the editor's scale and painted into an off-screen bitmap, as the editor
// does for every edit. Compared with the 60 Hz frame budget (16.7 ms; the aim is 8 ms on one core).
#include <benchmark/benchmark.h>

#include "AfxGdi.h"
#include "CaptionInfo.h"
#include "CharacterInfo.h"

namespace {

constexpr int kCaptionLength = 2000;
constexpr int kEditorWidth = 480;  // a 1920-pixel canvas at scale 4
constexpr int kEditorHeight = 200;

void BM_CaptionKeystroke(benchmark::State& state) {
  CString text;
  for (int i = 0; i < kCaptionLength; ++i) text += (i % 7 == 6) ? u' ' : (WCHAR)(u'a' + i % 26);
  CCaptionInfo info(nullptr);
  info.SetTextAndAttributes(text, {{1, 1, 200}});
  info.CaretToEnd();
  info.SetScale(1920.0 / kEditorWidth);
  HDC screen = ::CreateCompatibleDC(nullptr);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = kEditorWidth;
  bmi.bmiHeader.biHeight = -kEditorHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(screen, bitmap);
  CDC dc;
  dc.Attach(screen);
  const RECT area{0, 0, kEditorWidth, 67};
  int typed = 0;
  for (auto _ : state) {
    CCharacterInfo c;
    c.SetText(CString((WCHAR)(u'a' + typed++ % 26)));
    info.InsertCharacter(c);
    info.SetScale(1920.0 / kEditorWidth);  // as the editor does before every layout
    info.Layout(screen, area);
    info.DrawStyled(&dc, 0);
    benchmark::DoNotOptimize(bits);
    state.PauseTiming();
    info.Backspace();  // the caption keeps its length
    state.ResumeTiming();
  }
  dc.Detach();
  ::SelectObject(screen, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(screen);
}
BENCHMARK(BM_CaptionKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
