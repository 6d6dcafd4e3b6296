// The editor editing a project as a person edits it, the project opened from the command line:
// a filter dropped from the Filters page onto the clip changes the canvas, Ctrl+Z brings the
// picture back and Ctrl+Y the filtered one; a refused import followed by a good one adds the
// good file to the media bin.
//
// Places are the main window's, from its top left corner (the timeline's from its bottom); the
// clip is found on the screen by its colour.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/Desktop.h"
#include "support/DesktopMedia.h"

using namespace desktop;

namespace {

constexpr uint32_t kClipColour = 0xC83C28, kImportColour = 0x28A03C;
constexpr int kClipFrames = 60;
const char kTitle[] = "Orvane Montrix 3 - one";  // the main window once the project is open

// A project of one clip, a second clip to import and a file that is no video, made once.
class COneClipProject {
 public:
  COneClipProject() : m_folder("orvane-desktop-edit") {
    const std::string clip = m_folder.File("clip.mp4");
    m_ok = WriteCodedClip(clip, 0, kClipFrames, kClipColour) && WriteCodedClip(GoodFile(), 0, 30, kImportColour) &&
           WriteProject(Path(), {{clip, kClipFrames}});
    std::ofstream(BadFile()) << "these are words, not pictures\n";
  }
  bool Ok() const { return m_ok; }
  std::string Path() const { return m_folder.File("one.mtxpx"); }
  std::string GoodFile() const { return m_folder.File("good.mp4"); }
  std::string BadFile() const { return m_folder.File("bad.mp4"); }

 private:
  CTestTempFolder m_folder;
  bool m_ok = false;
};

// Types a name of small letters, digits and dots as a person does, a key at a time.
void Type(const std::string& text) {
  for (char c : text) Key(static_cast<unsigned char>(c));  // these characters are their own key symbols
}

// How many pixels of the rectangle are near the colour.
size_t CountNear(const CRect& rect, uint32_t colour, int tolerance = 40) {
  size_t n = 0;
  for (uint32_t p : Grab(rect).pixels) n += Near(p, colour, tolerance);
  return n;
}

// A colour without hue: its channels within a few levels of each other.
bool Grey(uint32_t p) {
  const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
  return std::max({r, g, b}) - std::min({r, g, b}) <= 12;
}

class EditorEdit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (TestScreen().Ok()) s_project = std::make_unique<COneClipProject>();
  }
  static void TearDownTestSuite() { s_project.reset(); }

  void SetUp() override {
    if (!TestScreen().Ok()) GTEST_SKIP() << "no Xvfb with XTest";
    ASSERT_TRUE(s_project && s_project->Ok()) << "the clips and their project";
    m_editor = std::make_unique<CProgram>("orvane-montrix", std::vector<std::string>{s_project->Path()});
    ASSERT_TRUE(m_editor->Started());
    m_window = m_editor->WaitForWindow(kTitle);
    ASSERT_TRUE(m_window) << m_editor->Output() << Describe(Windows());
    const CRect area{X(300), Y(60), 1600, 700};
    ASSERT_TRUE(WaitUntil([&] {
      m_picture = FindCodedPicture(area, {kClipColour});
      return m_picture.width > 400;
    })) << "the clip's first picture on the canvas";
  }
  void TearDown() override {
    if (HasFailure()) SaveScreen(::testing::UnitTest::GetInstance()->current_test_info()->name());
    m_editor.reset();
  }

  int X(int x) const { return m_window.rect.x + x; }
  int Y(int y) const { return m_window.rect.y + y; }
  int Bottom(int up) const { return m_window.rect.y + m_window.rect.height - up; }
  // A point of the canvas's picture above the band of cells: the clip's colour, unless changed.
  uint32_t CanvasColour() const {
    return PixelAt(m_picture.x + m_picture.width / 2, m_picture.y + m_picture.height / 8);
  }

  // The new window whose title is `title` exactly, once it shows.
  CWindow WaitForNewWindow(const std::vector<CWindow>& before, const std::string& title) {
    CWindow found;
    WaitUntil([&] {
      for (const CWindow& w : NewWindows(before))
        if (w.title == title) found = w;
      return bool(found);
    }, 20s);
    return found;
  }
  // The file put on the user's desktop, the media bin's Import button, the file's name typed into
  // the file dialog (which opens on the desktop), and Open.
  bool Import(const std::string& path) {
    const std::filesystem::path desktop = m_editor->Folder().File("home/Desktop");
    const std::string name = std::filesystem::path(path).filename();
    std::error_code failed;
    std::filesystem::create_directories(desktop, failed);
    std::filesystem::copy_file(path, desktop / name, std::filesystem::copy_options::overwrite_existing, failed);
    if (failed) return false;
    const std::vector<CWindow> before = Windows();
    Click(X(kImportX), Y(kImportY));
    const CWindow dialog = WaitForNewWindow(before, "Add Media Files");
    if (!dialog) return false;
    Click(dialog.rect.x + kFileNameX, dialog.rect.y + kFileNameY);
    // The field has taken the click once a letter typed shows in it: a window manager that takes
    // the click first hands it on after keys typed at once, which go elsewhere. A letter more
    // than needed does no harm: the path replaces them all.
    const CRect text{dialog.rect.x + kFileNameX - 200, dialog.rect.y + kFileNameY - 8, 190, 16};
    const auto until = std::chrono::steady_clock::now() + 20s;
    bool typed = false;
    while (!typed && std::chrono::steady_clock::now() < until) {
      Key(XK_x);
      typed = WaitUntil([&] { return CountNear(text, 0x000000, 0x60) > 0; }, 250ms);
    }
    if (!typed) return false;
    Key(XK_a, ControlMask);
    Type(name);
    Key(XK_Return);
    return WaitUntil([&] { return !FindWindow("Add Media Files"); }, 20s);
  }

  static constexpr int kImportX = 394, kImportY = 697;     // the bin's "+"
  static constexpr int kFileNameX = 311, kFileNameY = 330;  // the dialog's file name, from its corner

  static std::unique_ptr<COneClipProject> s_project;
  std::unique_ptr<CProgram> m_editor;
  CWindow m_window;
  CRect m_picture;
};

std::unique_ptr<COneClipProject> EditorEdit::s_project;

}  // namespace

TEST_F(EditorEdit, AFilterDroppedFromTheFiltersPageChangesTheCanvasAndCtrlZBringsThePictureBack) {
  ASSERT_TRUE(Near(CanvasColour(), kClipColour, 40));
  // The Filters page: its first item (Black & White) drawn.
  const CRect item{X(180), Y(115), 120, 90};
  Click(X(62), Y(310));
  ASSERT_TRUE(WaitUntil([&] {
    const CImage shown = Grab(item);
    size_t greys = 0;
    for (uint32_t p : shown.pixels) greys += Grey(p) && (p & 0xFF) > 0x50;
    return greys > shown.pixels.size() / 2;
  })) << "the Filters page's Black & White";
  // The clip on the first track: its thumbnail, in its colour.
  const CRect track{X(90), Bottom(260), 700, 240};
  const CImage strip = Grab(track);
  int clipX = -1, clipY = -1;
  for (int y = 0; y < strip.height && clipX < 0; ++y)
    for (int x = 0; x < strip.width && clipX < 0; ++x)
      if (Near(strip.At(x, y), kClipColour, 40)) clipX = track.x + x + 4, clipY = track.y + y + 4;
  ASSERT_GE(clipX, 0) << "the clip on the timeline";
  Drag(X(237), Y(158), clipX, clipY, 12, 40ms);
  EXPECT_TRUE(WaitUntil([&] { return Grey(CanvasColour()); }, 15s))
      << "the canvas in black and white: " << std::hex << CanvasColour();

  Key(XK_z, ControlMask);
  EXPECT_TRUE(WaitUntil([&] { return Near(CanvasColour(), kClipColour, 40); }, 15s))
      << "Ctrl+Z: the clip's colour again, not " << std::hex << CanvasColour();
  Key(XK_y, ControlMask);
  EXPECT_TRUE(WaitUntil([&] { return Grey(CanvasColour()); }, 15s))
      << "Ctrl+Y: black and white again, not " << std::hex << CanvasColour();
}

TEST_F(EditorEdit, AFailedImportFollowedByAGoodOneAddsTheGoodFileInAnOpenedProject) {
  // The Media page shows the project's clip.
  const CRect bin{X(165), Y(105), 290, 570};
  ASSERT_TRUE(WaitUntil([&] { return CountNear(bin, kClipColour) > 500; })) << "the project's clip in the bin";
  const std::vector<CWindow> before = Windows();
  ASSERT_TRUE(Import(s_project->BadFile())) << Describe(Windows());
  const CWindow refused = WaitForNewWindow(before, "Orvane Montrix 3");
  ASSERT_TRUE(refused) << "the refusal: " << Describe(Windows());
  Click(refused.rect.x + 391, refused.rect.y + 146);  // its OK
  ASSERT_TRUE(WaitUntil([&] { return NewWindows(before).empty(); })) << "the refusal goes: " << Describe(Windows());
  EXPECT_EQ(CountNear(bin, kImportColour), 0u);

  ASSERT_TRUE(Import(s_project->GoodFile())) << Describe(Windows());
  EXPECT_TRUE(WaitUntil([&] { return CountNear(bin, kImportColour) > 500; }, 20s))
      << "the good file in the bin beside the project's clip";
  EXPECT_GT(CountNear(bin, kClipColour), 500u);
  EXPECT_TRUE(NewWindows(before).empty()) << "no refusal for the good file: " << Describe(Windows());
}
