// Recording the X screen of an Xvfb the tests start: both capture paths, the pointer, the
// overlays, pointer shapes, still screens, outputs that change, and whole recordings read back.
#include <climits>
#include <cstdio>
#include <functional>
#include <map>

#include "D2DSoftware.h"
#include "dxgi1_2.h"
#include "GrabcoreHost.h"
#include "support/TestPrograms.h"
#include "TestXScreen.h"
#include "TestXvfb.h"
#include "atlimage.h"

namespace {

// Colours are 0xRRGGBB, the form CTestXScreen takes for windows and Frame::At gives back. Grey is
// the fixture's desktop, so it doubles as the background that Bounds leaves out.
constexpr uint32_t kGrey = 0x404040, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00,
                   kWhite = 0xFFFFFF, kBlack = 0, kMagenta = 0xFF00FF;

// The two capture paths. Use(path) forces one of them by changing the adapter list, never by
// telling the recorder directly.
enum Path { kGdi, kDxgi };
const char* Name(Path p) { return p == kGdi ? "GDI" : "duplication"; }

using Frame = CCountingEncoder::Frame;

// The smallest rectangle holding every pixel that is not `background`.
RECT Bounds(const Frame& f, uint32_t background) {
  // The rectangle starts inside out, so the first differing pixel sets all four sides. Right and
  // bottom are exclusive: one pixel at (5, 5) gives {5, 5, 6, 6}. A frame of pure background
  // returns {width, height, 0, 0}, whose extents are negative or zero.
  RECT r = {f.width, f.height, 0, 0};
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (f.At(x, y) != background) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  return r;
}

// Each of the three colour bytes must lie within the tolerance by itself; differences are not
// summed, and bits 24 to 31 are ignored. 0x404040 and 0x404060 differ by 32 in blue, so they are
// near at 40 and not at 30.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int c = 0; c < 24; c += 8)
    if (std::abs((int)((a >> c) & 0xFF) - (int)((b >> c) & 0xFF)) > tolerance) return false;
  return true;
}

// A PNG of width x height whose column x has colour(x) (0xRRGGBB) and alpha(x).
std::string WritePng(const std::string& path, int width, int height, const std::function<uint32_t(int)>& colour,
                     const std::function<BYTE(int)>& alpha = [](int) { return BYTE(255); }) {
  CImage image;
  image.Create(width, height, 32, CImage::createAlphaChannel);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The pitch is signed and is negative for a bottom-up CImage, where GetBits points at the
      // top row. The signed cast keeps y * pitch negative in that case; unsigned arithmetic would
      // step far outside the image.
      BYTE* p = static_cast<BYTE*>(image.GetBits()) + (ptrdiff_t)y * image.GetPitch() + x * 4;
      uint32_t c = colour(x);
      // The bytes are stored blue, green, red, alpha, so the low byte of 0xRRGGBB goes first.
      p[0] = (BYTE)c;
      p[1] = (BYTE)(c >> 8);
      p[2] = (BYTE)(c >> 16);
      p[3] = alpha(x);
    }
  image.Save(CString(Utf8ToUtf16(path).c_str()));
  return path;
}

LOGFONTW Font(int height) {
  LOGFONTW lf{};
  // A negative lfHeight asks for a character height, a positive one for the cell height with its
  // internal leading.
  lf.lfHeight = -height;
  lf.lfWeight = FW_NORMAL;
  const char16_t face[] = u"Arial";
  // The array's end includes the terminating zero, so the face name is terminated by the copy
  // itself.
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return lf;
}

// Fixture for recordings of a private X server. The server is shared by the suite, while each test
// gets its own X client, a fresh grey desktop and reset adapter and pointer settings. Tests
// arrange the screen through `screen`, then call One for a single picture or Record for a series
// with changes in between.
class GrabcoreScreen : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_server = new CTestXvfb;
    // A server that fails to start leaves s_server null. SetUp reads that as the reason to skip
    // each test, so a machine without Xvfb reports skips and not failures.
    if (!s_server->Start()) {
      delete s_server;
      s_server = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }
  void SetUp() override {
    if (!s_server) GTEST_SKIP() << "Xvfb cannot start here";
    if (const char* d = std::getenv("DISPLAY")) m_display = d;
    if (const char* h = std::getenv("ORVANE_HEADLESS")) m_headless = h;
    // The test's own client receives the display name as an argument. The environment carries it
    // to the rest of the process, so it must be set before a host is made.
    setenv("DISPLAY", s_server->Display().c_str(), 1);
    unsetenv("ORVANE_HEADLESS");
    screen = std::make_unique<CTestXScreen>(s_server->Display());
    ASSERT_TRUE(screen->Open());
    // This window is made first, and later ones are mapped raised, so it lies below them all. It
    // gives every pixel of the 1920 x 1080 area a known colour.
    desktop = screen->Window(0, 0, 1920, 1080, kGrey);
    screen->Warp(1910, 1070);  // off every region until a test places it
    OrvaneD2DResetSettings();
  }
  void TearDown() override {
    // The client goes first, because its destructor removes the windows, cursor and monitors from
    // a server that the next test uses again.
    screen.reset();
    // These settings live outside the fixture. Without the reset, an adapter list or pointer shape
    // chosen here would carry over into the next test.
    OrvaneD2DResetSettings();
    if (m_display.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", m_display.c_str(), 1);
    if (!m_headless.empty()) setenv("ORVANE_HEADLESS", m_headless.c_str(), 1);
  }

  // The GDI path when the only adapter has no video memory of its own, else duplication.
  static void Use(Path path) {
    if (path == kGdi) OrvaneD2DSetAdapters({{u"No video memory", 0}});
    else OrvaneD2DSetAdapters({});
  }

  // Records `count` frames of the host's region through a counting encoder; before frame k
  // (k >= 1) `before(k)` may change the screen.
  static std::vector<Frame> Record(CGrabcoreHost& h, int count, const std::function<void(int)>& before = {}) {
    // The settings hold only the address of this local encoder. That is why StopAndWait and Free
    // both run before the function returns, and why every call puts in a new encoder.
    CCountingEncoder encoder;
    h.settings.m_pEncoder = &encoder;
    h.Init(&h.settings);
    h.Start();
    for (int k = 1; k <= count; ++k) {
      // A non-void function cannot use ASSERT. With EXPECT a frame that fails to come is reported
      // and the loop goes on, so the recording is still stopped and freed below.
      EXPECT_TRUE(CGrabcoreHost::StepUntil([&] { return encoder.FrameCount() >= (size_t)k; })) << "frame " << k;
      // When this runs, k frames have been counted, so frames 0 to k - 1 can no longer change and
      // the new screen can show from frames[k] on. With a count of 2 it runs once, with k = 1;
      // nothing is called after the last frame.
      if (k < count && before) before(k);
    }
    h.StopAndWait();
    h.Free();
    return encoder.Frames();
  }
  static Frame One(Path path, int x, int y, int width, int height, const std::function<void(CGrabcoreHost&)>& set = {}) {
    // The adapter list is set before the host exists, so the whole recording sees one path.
    Use(path);
    CGrabcoreHost h;
    EXPECT_TRUE(h.Loaded());
    h.Region(x, y, width, height, 30);
    // The callback comes after Region and before Init, so it can override what Region set and the
    // recorder still starts with its values.
    if (set) set(h);
    std::vector<Frame> frames = Record(h, 1);
    // No frame gives a Frame{} in place of an index past the end. The failed expectation in Record
    // has already marked the test by then.
    return frames.empty() ? Frame{} : frames[0];
  }

  static CTestXvfb* s_server;
  CTestClock clock;
  std::unique_ptr<CTestXScreen> screen;
  unsigned long desktop = 0;

 private:
  std::string m_display, m_headless;
};
CTestXvfb* GrabcoreScreen::s_server = nullptr;

TEST_F(GrabcoreScreen, ThePointersHotSpotIsOnThePointerAndAHiddenOneIsNotDrawn) {
  screen->Window(100, 100, 200, 100, kRed);
  for (Path path : {kGdi, kDxgi}) {
    // The pointer is set in every pass, because the pass before ended with a hidden one.
    screen->SetPointer(16, 16, 5, 7, kYellow);
    screen->Warp(150, 150);
    Frame f = One(path, 80, 90, 320, 240);
    ASSERT_EQ(f.width, 320) << Name(path);
    // The image's corner is at the pointer less the hot spot, in region coordinates (65, 53).
    EXPECT_EQ(f.At(65, 53), kYellow) << Name(path);
    // The last pixel of the 16 x 16 image: 65 + 15 = 80 and 53 + 15 = 68. The three red checks
    // that follow lie one pixel left of, right of and above the image, so a shift by one pixel is
    // caught.
    EXPECT_EQ(f.At(80, 68), kYellow) << Name(path);
    EXPECT_EQ(f.At(64, 53), kRed) << Name(path);
    EXPECT_EQ(f.At(81, 60), kRed) << Name(path);
    EXPECT_EQ(f.At(65, 52), kRed) << Name(path);
    // This is screen (90, 95), outside the red window that begins at (100, 100). It shows that the
    // region's origin is right as well as the pointer's.
    EXPECT_EQ(f.At(10, 5), kGrey) << Name(path);
    screen->HidePointer();
    f = One(path, 80, 90, 320, 240);
    EXPECT_EQ(f.At(65, 53), kRed) << Name(path);
    EXPECT_EQ(f.At(70, 60), kRed) << Name(path);
  }
  // Where the region lands in the frame (GDI), the pointer goes with it.
  screen->SetPointer(16, 16, 5, 7, kYellow);
  Frame f = One(kGdi, 80, 90, 320, 240, [](CGrabcoreHost& h) {
    // The region is placed 4 right and 6 down in the frame, so the pointer's corner moves from
    // (65, 53) to (69, 59).
    h.video.m_nDstX = 4;
    h.video.m_nDstY = 6;
  });
  EXPECT_EQ(f.At(69, 59), kYellow);
  EXPECT_EQ(f.At(68, 59), kRed);
  EXPECT_EQ(f.At(2, 2), kBlack);  // left of and above the region
}

TEST_F(GrabcoreScreen, AnOddHeightOnTheOutputsLastRowsStaysOnTheOutput) {
  // Checked against the output with 479 rows, recorded with 480: the row below the screen is black.
  screen->Window(0, 1000, 640, 80, kGreen);
  // The region starts at row 601, so frame row 478 is screen row 1079, the last one. The frame has
  // 480 rows because the odd height is made even, and row 479 would be screen row 1080.
  Frame f = One(kDxgi, 0, 1080 - 479, 640, 479);
  ASSERT_EQ(f.height, 480);
  EXPECT_EQ(f.At(10, 478), kGreen);
  EXPECT_EQ(f.At(10, 479), kBlack);
  EXPECT_EQ(f.At(10, 10), kGrey);
}

TEST_F(GrabcoreScreen, AHostMovesTheRegionWhileRecording) {
  screen->Window(500, 0, 100, 100, kGreen);
  for (Path path : {kGdi, kDxgi}) {
    Use(path);
    CGrabcoreHost h;
    ASSERT_TRUE(h.Loaded());
    h.Region(380, 0, 160, 120, 30);
    // With two frames the callback runs once, between them. The position is changed under the
    // host's critical section, since the recording is running at that moment.
    std::vector<Frame> frames = Record(h, 2, [&](int) {
      EnterCriticalSection(&h.video.m_cs);
      h.video.m_nX = 440;
      LeaveCriticalSection(&h.video.m_cs);
    });
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].At(130, 10), kGreen) << Name(path);  // x 510
    EXPECT_EQ(frames[0].At(100, 10), kGrey) << Name(path);   // x 480
    // In the first frame column 70 was screen x 450, which is grey, so green here can only come
    // from the moved region.
    EXPECT_EQ(frames[1].At(70, 10), kGreen) << Name(path);   // x 510 again
  }
}

TEST_F(GrabcoreScreen, OverlaysSitAtTheirPlacesAndAreClippedAtTheFrame) {
  const int W = 320, H = 240;
  // Records one frame with only a caption on the grey desktop. The pointer waits at (1910, 1070),
  // outside the region, so whatever Bounds finds is the caption's box.
  auto caption = [&](Path path, int position, const CString& text) {
    return One(path, 0, 0, W, H, [&](CGrabcoreHost& h) {
      h.settings.m_caption.m_bEnabled = 1;
      h.settings.m_caption.m_nPosition = position;
      h.settings.m_caption.m_strText = text;
      h.settings.m_caption.m_lf = Font(16);
      h.settings.m_caption.m_clrText = RGB(255, 255, 255);
      h.settings.m_caption.m_clrBk = RGB(0, 0, 255);
    });
  };
  for (Path path : {kGdi, kDxgi}) {
    RECT r = Bounds(caption(path, 1, u"Hello"), kGrey);
    EXPECT_EQ(r.left, 5) << Name(path);
    EXPECT_EQ(r.top, 5) << Name(path);
    // The box takes its size from the font, which may differ between machines, so only a lower
    // limit is checked.
    EXPECT_GT(r.right - r.left, 20) << Name(path);
    r = Bounds(caption(path, 9, u"Hello"), kGrey);
    // Bounds' right side is exclusive, so W - 5 = 315 means that the last column of the box is 314
    // and five grey columns follow it.
    EXPECT_EQ(r.right, W - 5) << Name(path);
    EXPECT_EQ(r.bottom, H - 5) << Name(path);
    r = Bounds(caption(path, 5, u"Hello"), kGrey);
    // The expected place is worked out from the measured size of the box. Each half is truncated
    // by itself: a box 41 wide starts at 160 - 20 = 140.
    EXPECT_EQ(r.left, W / 2 - (r.right - r.left) / 2) << Name(path);
    EXPECT_EQ(r.top, H / 2 - (r.bottom - r.top) / 2) << Name(path);
    // Positions outside 1 to 9 put the overlay at the frame's corner, without the five-pixel
    // margin.
    for (int position : {0, 10}) {
      r = Bounds(caption(path, position, u"Hello"), kGrey);
      EXPECT_EQ(r.left, 0) << Name(path) << position;
      EXPECT_EQ(r.top, 0) << Name(path) << position;
    }
    // Wider than the frame at the top centre: it starts left of the frame, its middle shows.
    Frame wide = caption(path, 2, CString(u'W', 60));
    r = Bounds(wide, kGrey);
    // Both sides reach the frame's edges because the box is cut there. The top margin of 5 stays,
    // so being too wide does not change the row.
    EXPECT_EQ(r.left, 0) << Name(path);
    EXPECT_EQ(r.right, W) << Name(path);
    EXPECT_EQ(r.top, 5) << Name(path);

    Frame stamp = One(path, 0, 0, W, H, [&](CGrabcoreHost& h) {
      h.settings.m_bTimeStamp = 1;
      h.settings.m_nTimeStampPosition = 7;
      h.settings.m_lfTimeStamp = Font(14);
      h.settings.m_clrTimeStampText = RGB(0, 0, 0);
      h.settings.m_clrTimeStampBk = RGB(255, 0, 0);
    });
    r = Bounds(stamp, kGrey);
    EXPECT_EQ(r.left, 5) << Name(path);
    EXPECT_EQ(r.bottom, H - 5) << Name(path);
    // The corner of the box shows its background, since the text starts further in; this tells the
    // background colour from the text colour.
    EXPECT_EQ(stamp.At(r.left, r.top), kRed) << Name(path);
  }
}

TEST_F(GrabcoreScreen, AWatermarkIsWeighedByItsOpacityAndClippedWithoutShifting) {
  // mkdtemp writes the final name into this array, so it has to be a writable buffer and not a
  // pointer to a literal.
  char folder[] = "/tmp/grabcore-wm-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  std::string halves = WritePng(std::string(folder) + "/halves.png", 40, 20, [](int x) { return x < 20 ? kRed : kGreen; });
  std::string wide = WritePng(std::string(folder) + "/wide.png", 400, 20, [](int x) { return x < 40 ? kRed : kBlue; });
  std::string clear = WritePng(std::string(folder) + "/clear.png", 40, 20, [](int x) { return x < 20 ? kRed : kGreen; },
                               [](int x) { return BYTE(x < 20 ? 0 : 255); });
  auto record = [&](Path path, const std::string& file, int position, int opacity) {
    // The settings keep a pointer to this image, so it is declared outside the callback and lives
    // until One has stopped and freed the host.
    CImage image;
    EXPECT_EQ(image.Load(CString(Utf8ToUtf16(file).c_str())), S_OK);
    return One(path, 0, 0, 320, 240, [&](CGrabcoreHost& h) {
      h.settings.m_watermark.m_bEnabled = 1;
      h.settings.m_watermark.m_nPosition = position;
      h.settings.m_watermark.m_nOpacity = opacity;
      h.settings.m_watermark.m_strPath = CString(Utf8ToUtf16(file).c_str());
      h.settings.m_watermark.m_pImage = &image;
    });
  };
  // 50 % weighs each opaque pixel with 127 of 255.
  auto weighed = [](uint32_t over, uint32_t under, int weight) {
    uint32_t out = 0;
    for (int c = 0; c < 24; c += 8) {
      // The two weights add up to 255, and the next line divides by 255 with rounding, using a
      // multiplication and a shift. Red over grey at 127 gives 255 x 127 + 64 x 128 = 40577 in the
      // red channel and so 159; green and blue get 64 x 128 = 8192 and so 32, together 0x9F2020.
      uint32_t v = ((over >> c) & 0xFF) * weight + ((under >> c) & 0xFF) * (255 - weight);
      out |= (((v + 128) * 257) >> 16) << c;
    }
    return out;
  };
  for (Path path : {kGdi, kDxgi}) {
    Frame f = record(path, halves, 3, 100);
    int x = 320 - 40 - 5;  // top right
    EXPECT_EQ(f.At(x, 5), kRed) << Name(path);
    // The image covers columns 275 to 314 and rows 5 to 24, so this is its last pixel. The next
    // two checks lie just outside it, to the left and below.
    EXPECT_EQ(f.At(x + 39, 24), kGreen) << Name(path);
    EXPECT_EQ(f.At(x - 1, 5), kGrey) << Name(path);
    EXPECT_EQ(f.At(x, 25), kGrey) << Name(path);
    f = record(path, halves, 3, 50);
    // One step of tolerance allows the two paths to round differently.
    EXPECT_TRUE(Near(f.At(x + 5, 10), weighed(kRed, kGrey, 127), 1)) << Name(path) << std::hex << f.At(x + 5, 10);
    f = record(path, halves, 3, 0);
    EXPECT_EQ(f.At(x + 5, 10), kGrey) << Name(path);
    // Stored opacities beyond 0 .. 100 are held to it.
    f = record(path, halves, 3, INT_MAX);
    EXPECT_EQ(f.At(x + 5, 10), kRed) << Name(path);
    f = record(path, halves, 3, INT_MIN);
    EXPECT_EQ(f.At(x + 5, 10), kGrey) << Name(path);
    // 400 wide at the top centre starts at -40: column 0 shows the image's column 40.
    f = record(path, wide, 2, 100);
    // The file's columns 0 to 39 are red and fall off the frame. Red here would mean that the
    // image had been pushed to the right to fit, not clipped.
    EXPECT_EQ(f.At(0, 10), kBlue) << Name(path);
    EXPECT_EQ(f.At(319, 10), kBlue) << Name(path);
    // What is transparent in the file stays so on both paths.
    f = record(path, clear, 3, 100);
    // Column 5 of this file is red with alpha 0, so a path that ignored alpha would show red in
    // place of the desktop.
    EXPECT_EQ(f.At(x + 5, 10), kGrey) << Name(path);
    EXPECT_EQ(f.At(x + 30, 10), kGreen) << Name(path);
  }
  std::system((std::string("rm -rf '") + folder + "'").c_str());
}

TEST_F(GrabcoreScreen, ARegionOnOneOutputIsDuplicatedAndOneAcrossTwoUsesGdi) {
  screen->SetOutputs({{0, 0, 960, 1080}, {960, 0, 960, 1080}});
  screen->SetPointer(16, 16, 5, 7, kYellow);
  screen->Warp(1000, 100);
  // Duplication draws the shape it reports, GDI the X pointer.
  OrvanePointerShape magenta{DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR, 8, 8, 32, {0, 0}, {}};
  // An 8 x 8 shape of four bytes a pixel in the order blue, green, red, alpha: opaque magenta,
  // with a pitch of 32 bytes. X's own pointer is yellow, so the colour tells which path drew the
  // frame.
  for (int i = 0; i < 64; ++i) magenta.bytes.insert(magenta.bytes.end(), {0xFF, 0x00, 0xFF, 0xFF});
  auto record = [&](int x) {
    CGrabcoreHost h;
    EXPECT_TRUE(h.Loaded());
    h.Region(x, 50, 200, 200, 30);
    OrvaneD2DSetPointerShape(&magenta);
    std::vector<Frame> frames = Record(h, 1);
    return frames.empty() ? Frame{} : frames[0];
  };
  // Columns 970 to 1169 lie on the second output alone. The pointer at (1000, 100) is at (30, 50)
  // in the region, and the shape's hot spot is its corner.
  Frame on = record(970);
  EXPECT_EQ(on.At(30, 50), kMagenta);
  // Columns 900 to 1099 cross the border at 960. The pointer is now at (100, 50), and the X
  // pointer's corner lies its hot spot (5, 7) before that.
  Frame across = record(900);
  EXPECT_EQ(across.At(100 - 5, 50 - 7), kYellow);
  EXPECT_NE(across.At(100, 50), kMagenta);
}

TEST_F(GrabcoreScreen, AStillScreenRepeatsTheLastImageEveryInterval) {
  screen->Window(0, 0, 100, 100, kRed);
  Use(kDxgi);
  CGrabcoreHost h;
  ASSERT_TRUE(h.Loaded());
  h.Region(0, 0, 200, 150, 30);
  std::vector<Frame> frames = Record(h, 5);
  ASSERT_EQ(frames.size(), 5u);
  for (size_t i = 0; i < frames.size(); ++i) {
    // The division is done in whole milliseconds before the change to seconds, so the times are 0,
    // 0.033, 0.066, 0.1 and 0.133.
    EXPECT_DOUBLE_EQ(frames[i].time, (double)(i * 1000 / 30) / 1000) << i;
    EXPECT_EQ(frames[i].pixels, frames[0].pixels) << i;
  }
  EXPECT_EQ(frames[0].At(50, 50), kRed);
}

TEST_F(GrabcoreScreen, AChangedOutputRebuildsTheDuplicationAndTheCopyStaysOnIt) {
  screen->SetOutputs({{0, 0, 960, 1080}, {960, 0, 960, 1080}});
  unsigned long window = screen->Window(1600, 100, 320, 240, kRed);
  Use(kDxgi);
  CGrabcoreHost h;
  ASSERT_TRUE(h.Loaded());
  h.Region(1600, 100, 320, 240, 30);
  std::vector<Frame> frames = Record(h, 5, [&](int k) {
    // Two frames have been taken by now. Only the last of the five is checked for the change,
    // which leaves room for the duplication to be rebuilt in between.
    if (k == 2) {
      screen->SetOutputs({{0, 0, 960, 1080}, {960, 0, 800, 1080}});  // ends at x 1760 now
      // The new colour proves that frame 4 is a fresh copy; a repeated old image would still be
      // red.
      screen->Fill(window, 0, 0, 320, 240, kGreen);
    }
  });
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].At(200, 50), kRed);
  // Column 100 is screen x 1700, which is still on the shortened output.
  EXPECT_EQ(frames[4].At(100, 50), kGreen);
  EXPECT_EQ(frames[4].At(200, 50), kBlack);  // x 1800 is off the output now
}

// Pointer shapes the server never has, reported through the duplication.
TEST_F(GrabcoreScreen, PointerShapesAreDrawnOverTheDesktopAtTheRegionsEdges) {
  screen->Window(300, 300, 100, 100, kWhite);
  screen->Window(400, 300, 100, 100, kBlack);
  auto record = [&](const OrvanePointerShape& shape, int px, int py, int x, int y) {
    screen->Warp(px, py);
    OrvaneD2DSetPointerShape(&shape);
    return One(kDxgi, x, y, 200, 100);
  };
  // A monochrome I-beam: the AND mask keeps the desktop, the XOR mask inverts column 3.
  OrvanePointerShape beam{DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME, 8, 16, 1, {0, 0}, {}};
  // A monochrome shape holds its AND mask first and its XOR mask below, so 16 rows describe a
  // pointer 8 rows high at one byte a row. AND bits of 1 keep the desktop. The resize appends the
  // XOR rows: 0x10 is bit 4, which is column 3 counted from the left.
  beam.bytes.assign(8, 0xFF);
  beam.bytes.resize(16, 0x10);
  Frame f = record(beam, 350, 320, 300, 300);
  // The pointer is at 350 - 300 = 50 in the region, so column 3 of the shape is 53, where white
  // turns black.
  EXPECT_EQ(f.At(53, 20), kBlack);
  EXPECT_EQ(f.At(52, 20), kWhite);
  f = record(beam, 450, 320, 300, 300);
  EXPECT_EQ(f.At(153, 20), kWhite);
  EXPECT_EQ(f.At(154, 20), kBlack);
  // Masked colour: a pixel whose mask byte is 0 is drawn as it is, one of 0xFF is XORed.
  OrvanePointerShape masked{DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MASKED_COLOR, 2, 1, 8, {0, 0}, {}};
  // Each pixel is blue, green, red and then the mask byte. The first is red with mask 0, the
  // second 0x00FFFF with mask 0xFF.
  masked.bytes = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF};  // 0x00FF0000, 0xFF00FFFF
  f = record(masked, 350, 320, 300, 300);
  EXPECT_EQ(f.At(50, 20), kRed);
  EXPECT_EQ(f.At(51, 20), kRed);  // white XOR 0x00FFFF
  f = record(masked, 450, 320, 300, 300);
  EXPECT_EQ(f.At(151, 20), 0x00FFFFu);  // black XOR 0x00FFFF
  // A colour pointer half off the region's left edge shows its right half at the edge.
  OrvanePointerShape halves{DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR, 8, 8, 32, {0, 0}, {}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      halves.bytes.insert(halves.bytes.end(), {(BYTE)(x < 4 ? 0xFF : 0), (BYTE)(x < 4 ? 0 : 0xFF), 0, 0xFF});
  f = record(halves, 296, 330, 300, 300);
  // The shape spans screen columns 296 to 303. Its blue columns 0 to 3 lie left of the region, and
  // the green ones fill region columns 0 to 3.
  EXPECT_EQ(f.At(0, 30), kGreen);
  EXPECT_EQ(f.At(3, 37), kGreen);
  EXPECT_EQ(f.At(4, 30), kWhite);
  // A monochrome shape over the desktop's top-left corner: what is off the desktop is skipped.
  OrvanePointerShape corner{DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME, 8, 16, 1, {3, 3}, {}};
  corner.bytes.assign(8, 0xFF);
  corner.bytes.resize(16, 0x08);  // XOR column 4, at desktop column 1
  // The hot spot (3, 3) puts the shape's corner at (-3, -3), so XOR column 4 lands on desktop
  // column 1 and the shape's rows 3 to 7 on rows 0 to 4. Inverting 0x404040 gives 0xBFBFBF, and
  // row 5 is the first one untouched.
  f = record(corner, 0, 0, 0, 0);
  EXPECT_EQ(f.At(1, 0), 0xBFBFBFu);
  EXPECT_EQ(f.At(1, 4), 0xBFBFBFu);
  EXPECT_EQ(f.At(0, 0), kGrey);
  EXPECT_EQ(f.At(2, 0), kGrey);
  EXPECT_EQ(f.At(1, 5), kGrey);
}

}  // namespace

namespace {

// Counts the frames on their way to the engine's own encoder.
class CCountingProxy final : public QELVE::QELVEEncoder {
 public:
  explicit CCountingProxy(QELVE::QELVEEncoder* real) : m_real(real) {}
  long AddRef() override { return ++m_refs; }
  long Release() override {
    long left = --m_refs;
    // The count starts at 1. At zero the real encoder is released once, but the proxy does not
    // delete itself, as the test keeps it on the stack. Open, WriteSample and Finish use m_real
    // unchecked, so none of them may follow the last Release.
    if (left == 0 && m_real) {
      m_real->Release();
      m_real = nullptr;
    }
    return left;
  }
  bool Open(QELVE::QELVEEncoderOption* option) override { return m_real->Open(option); }
  bool WriteSample(int stream, QELVE::QELVEMediaSample* sample) override {
    bool ok = m_real->WriteSample(stream, sample);
    // Counted after the real encoder has returned and whatever its result, so a count of k means
    // that k samples have been handed over.
    ++m_frames;
    return ok;
  }
  bool Finish() override { return m_real->Finish(); }
  // Atomic, because the test polls it while the recording is running.
  std::atomic<int> m_frames{0};

 private:
  QELVE::QELVEEncoder* m_real;
  std::atomic<long> m_refs{1};
};

TEST_F(GrabcoreScreen, ThreeSecondsOfAMovingPatternRecordWithOverlaysAndPointer) {
  const int X = 100, Y = 100, W = 640, H = 480, kFrames = 90;
  screen->SetPointer(16, 16, 0, 0, kYellow);
  unsigned long square = screen->Window(200, 300, 64, 64, kMagenta);
  screen->Warp(X + 600, Y + 400);
  char folder[] = "/tmp/grabcore-e2e-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  std::string mark = WritePng(std::string(folder) + "/mark.png", 48, 32, [](int) { return kGreen; });
  CImage image;
  ASSERT_EQ(image.Load(CString(Utf8ToUtf16(mark).c_str())), S_OK);
  for (Path path : {kGdi, kDxgi}) {
    // The pass before left the square at 200 + 4 x 89 = 556, so it has to go back to its start.
    screen->Move(square, 200, 300);
    Use(path);
    CGrabcoreHost h;
    ASSERT_TRUE(h.Loaded());
    h.Region(X, Y, W, H, 30);
    h.settings.m_caption = CaptionOverlay{1, 0, 0, 9, CString(u"Recorder"), Font(18), RGB(255, 255, 255), RGB(0, 0, 255)};
    h.settings.m_bTimeStamp = 1;
    h.settings.m_nTimeStampPosition = 1;
    h.settings.m_lfTimeStamp = Font(16);
    h.settings.m_clrTimeStampText = RGB(255, 255, 255);
    h.settings.m_clrTimeStampBk = RGB(255, 0, 0);
    h.settings.m_watermark.m_bEnabled = 1;
    h.settings.m_watermark.m_nPosition = 3;
    h.settings.m_watermark.m_strPath = CString(Utf8ToUtf16(mark).c_str());
    h.settings.m_watermark.m_pImage = &image;
    CCountingProxy encoder(QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder)->GetEncoder());
    h.settings.m_pEncoder = &encoder;
    h.Init(&h.settings);
    h.Start();
    // Frame k shows the square 4 k pixels right of where it began.
    for (int k = 1; k <= kFrames; ++k) {
      ASSERT_TRUE(CGrabcoreHost::StepUntil([&] { return encoder.m_frames.load() >= k; })) << Name(path) << k;
      // The square moves only after frame k has been counted, which ties each picture to one place
      // of the square.
      if (k < kFrames) screen->Move(square, 200 + 4 * k, 300);
    }
    h.StopAndWait();
    h.Free();
    std::string video = h.TempVideo();
    // ffprobe counts packets without decoding them. Ninety packets at 30/1 are three seconds with
    // no frame lost or added.
    EXPECT_EQ(ProgramOutput({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                             "stream=codec_name,width,height,r_frame_rate,nb_read_packets", "-of", "csv=p=0", video}),
              "h264,640,480,30/1,90\n")
        << Name(path);
    std::string raw = std::string(folder) + "/frames.raw";
    const int checked[] = {0, 45, 89};
    // The filter keeps frames 0, 45 and 89. The commas inside eq() are escaped because a bare
    // comma separates filters, and passthrough keeps ffmpeg from repeating frames to fill the gaps
    // between the chosen ones.
    ProgramOutput({"ffmpeg", "-v", "error", "-y", "-threads", "1", "-i", video, "-vf", "select=eq(n\\,0)+eq(n\\,45)+eq(n\\,89)",
                   "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgra", raw});
    std::vector<BYTE> bytes;
    if (FILE* f = std::fopen(raw.c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      bytes.resize((size_t)std::ftell(f));
      std::fseek(f, 0, SEEK_SET);
      // A short read empties the buffer, so the size check below fails and no half-filled picture
      // is compared.
      if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
      std::fclose(f);
    }
    const size_t frameBytes = (size_t)W * H * 4;
    ASSERT_EQ(bytes.size(), frameBytes * 3) << Name(path);
    for (int i = 0; i < 3; ++i) {
      const int k = checked[i];
      Frame f;
      f.width = W;
      f.height = H;
      f.pixels.assign(bytes.begin() + (ptrdiff_t)(frameBytes * i), bytes.begin() + (ptrdiff_t)(frameBytes * (i + 1)));
      // Screen coordinates less the region's corner. For k = 45 the square starts at column 280
      // and for k = 89 at 456, always in row 200.
      int squareX = 200 + 4 * k - X, squareY = 300 - Y;
      // H.264 is lossy here, so the checks allow 40 in each channel and look at points away from
      // the edges.
      EXPECT_TRUE(Near(f.At(squareX + 32, squareY + 32), kMagenta, 40)) << Name(path) << k;
      // The square moves 4 pixels a frame, so a picture two frames late would still have it over
      // this point.
      EXPECT_TRUE(Near(f.At(squareX - 8, squareY + 32), kGrey, 40)) << Name(path) << k;
      EXPECT_TRUE(Near(f.At(squareX + 72, squareY + 32), kGrey, 40)) << Name(path) << k;
      EXPECT_TRUE(Near(f.At(600 + 8, 400 + 8), kYellow, 40)) << Name(path) << k;             // the pointer
      // The watermark is 48 x 32 and covers columns 587 to 634, so this point is its centre.
      EXPECT_TRUE(Near(f.At(W - 5 - 24, 5 + 16), kGreen, 40)) << Name(path) << k;            // watermark
      EXPECT_TRUE(Near(f.At(W - 5 - 3, H - 5 - 3), kBlue, 40)) << Name(path) << k;           // caption box
      EXPECT_TRUE(Near(f.At(5 + 1, 5 + 1), kRed, 40)) << Name(path) << k;                    // time-stamp box
    }
  }
  std::system((std::string("rm -rf '") + folder + "'").c_str());
}

}  // namespace
