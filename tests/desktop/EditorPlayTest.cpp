// The editor playing a project as a person plays it, the project opened from the command line:
// the File menu opens while it plays (and the pictures go on); the keyboard still works after a
// tooltip has shown and gone; a drag along the ruler shows pictures while the pointer moves, and
// a click on it shows the picture there.
//
// The clips' pictures carry their numbers (support/DesktopMedia.h): what the canvas shows is read
// off the screen.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <memory>
#include <set>

#include "support/Desktop.h"
#include "support/DesktopMedia.h"

using namespace desktop;

namespace {

constexpr uint32_t kFirstBackground = 0x1E2896, kSecondBackground = 0x1E8228;
constexpr int kClipFrames = 60;  // two seconds each, numbered 0 to 119
const char kTitle[] = "Orvane Montrix 3 - two";  // the main window once the project is open

// The two clips and their project, made once for the program.
class CTwoClipProject {
 public:
  CTwoClipProject() : m_folder("orvane-desktop-media") {
    const std::string a = m_folder.File("first.mp4"), b = m_folder.File("second.mp4");
    m_ok = WriteCodedClip(a, 0, kClipFrames, kFirstBackground) &&
           WriteCodedClip(b, kClipFrames, kClipFrames, kSecondBackground) &&
           WriteProject(Path(), {{a, kClipFrames}, {b, kClipFrames}});
  }
  bool Ok() const { return m_ok; }
  std::string Path() const { return m_folder.File("two.mtxpx"); }

 private:
  CTestTempFolder m_folder;
  bool m_ok = false;
};

class EditorPlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (TestScreen().Ok()) s_project = std::make_unique<CTwoClipProject>();
  }
  static void TearDownTestSuite() { s_project.reset(); }

  void SetUp() override {
    if (!TestScreen().Ok()) GTEST_SKIP() << "no Xvfb with XTest";
    ASSERT_TRUE(s_project && s_project->Ok()) << "the clips and their project";
    m_editor = std::make_unique<CProgram>("orvane-montrix", std::vector<std::string>{s_project->Path()});
    ASSERT_TRUE(m_editor->Started());
    m_window = m_editor->WaitForWindow(kTitle);
    ASSERT_TRUE(m_window) << m_editor->Output() << Describe(Windows());
    // The canvas (right of the media bin's thumbnails, which show the clips' pictures too) shows
    // the first picture once the project is loaded.
    const CRect area{m_window.rect.x + 470, m_window.rect.y + 60, 1450, 700};
    ASSERT_TRUE(WaitUntil([&] {
      m_picture = FindCodedPicture(area, {kFirstBackground, kSecondBackground});
      return m_picture.width > 400 && ReadCodedNumber(m_picture) == 0;
    })) << "the first picture on the canvas";
  }
  void TearDown() override {
    if (HasFailure()) SaveScreen(::testing::UnitTest::GetInstance()->current_test_info()->name());
    m_editor.reset();
  }

  // A point of the main window, from its top left corner.
  int X(int x) const { return m_window.rect.x + x; }
  int Y(int y) const { return m_window.rect.y + y; }
  int Shown() const { return ReadCodedNumber(m_picture); }
  // Space (the player's play and pause) starts the pictures.
  bool PlaysOnSpace() {
    Key(XK_space);
    return WaitUntil([&] { return Shown() > 3; }, 20s);
  }

  static std::unique_ptr<CTwoClipProject> s_project;
  std::unique_ptr<CProgram> m_editor;
  CWindow m_window;
  CRect m_picture;
};

std::unique_ptr<CTwoClipProject> EditorPlay::s_project;

// The player's buttons and the ruler, from the main window's top left corner.
constexpr int kFileMenuX = 55, kFileMenuY = 22;
constexpr int kPlayButtonX = 809, kPlayButtonY = 748;
constexpr int kRulerY = 853, kRulerStartX = 114;

}  // namespace

TEST_F(EditorPlay, TheFileMenuOpensWhileItPlaysAndThePicturesGoOn) {
  ASSERT_TRUE(PlaysOnSpace());
  const std::vector<CWindow> before = Windows();
  Click(X(kFileMenuX), Y(kFileMenuY));
  CWindow menu;
  ASSERT_TRUE(WaitUntil([&] {
    for (const CWindow& w : NewWindows(before))
      if (w.rect.width > 200 && w.rect.height > 200) menu = w;
    if (!menu) return false;
    // Drawn: most of it the menu's light background.
    const CImage shown = Grab(menu.rect);
    size_t light = 0;
    for (uint32_t p : shown.pixels) light += Near(p, 0xF0F0F0, 40);
    return light > shown.pixels.size() / 2;
  })) << "the File menu shows";
  const int whenOpened = Shown();
  EXPECT_TRUE(WaitUntil([&] { return Shown() > whenOpened; }, 10s)) << "the pictures go on under the menu";
  Key(XK_Escape);
  EXPECT_TRUE(WaitUntil([&] { return NewWindows(before).empty(); }, 10s)) << "Escape closes it";
}

TEST_F(EditorPlay, TheKeyboardStillWorksAfterATooltipHasShownAndGone) {
  const std::vector<CWindow> before = Windows();
  MoveTo(X(kPlayButtonX), Y(kPlayButtonY));
  ASSERT_TRUE(WaitUntil([&] { return !NewWindows(before).empty(); })) << "the play button's tooltip";
  MoveTo(X(960), Y(30));  // onto the caption, where no tooltip comes
  ASSERT_TRUE(WaitUntil([&] { return NewWindows(before).empty(); })) << "the tooltip goes";
  EXPECT_TRUE(PlaysOnSpace());
}

TEST_F(EditorPlay, ADragAlongTheRulerShowsPicturesWhileThePointerMoves) {
  std::set<int> seen;
  // The first three seconds of the ruler in small steps, the button held: what each step shows.
  Drag(X(kRulerStartX + 2), Y(kRulerY), X(kRulerStartX + 38), Y(kRulerY), 12, 150ms, [&] {
    const int n = Shown();
    if (n >= 0) seen.insert(n);
  });
  std::string numbers;
  for (int n : seen) numbers += " " + std::to_string(n);
  EXPECT_GE(seen.size(), 4u) << "pictures shown during the drag:" << numbers;
  // A click shows the picture of its place.
  const int before = Shown();
  Click(X(kRulerStartX + 20), Y(kRulerY));
  EXPECT_TRUE(WaitUntil([&] { return Shown() >= 0 && Shown() != before; }, 10s))
      << "the click's picture: still " << before << " (now " << Shown() << "), seen" << numbers;
}
