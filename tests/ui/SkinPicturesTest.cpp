// The skin pictures the build made beside the programs: buttons are their icons' own shapes,
// every state a tint of the same shape, buttons of different meaning look different, and the
// library's pictures are photos that tell their effects apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SkinTables.h"
#include "Utf.h"
#include "atlimage.h"
#include "support/TestBuild.h"

namespace {

// Scale percentages, which are also the names of the theme's subfolders.
const int kScales[] = {100, 125, 150, 200};

// A picture as its file holds it: straight B, G, R, A, top row first.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> bgra;
  // No range check: x and y must lie inside the picture. The pointer is to the blue byte, with
  // green, red and alpha after it.
  const uint8_t* At(int x, int y) const { return &bgra[(static_cast<size_t>(y) * w + x) * 4]; }
};

std::string ThemeFolder(int scale) { return TestProgramDir() + "/theme/Dark/" + std::to_string(scale) + "/"; }

// False when the file is missing or unreadable, or when it does not have 32 bits per pixel; out is
// changed only after both checks have passed.
bool Load(const std::string& path, Picture& out) {
  CImage image;
  if (FAILED(image.Load(reinterpret_cast<LPCWSTR>(Utf8ToUtf16(path).c_str())))) return false;
  if (image.GetBPP() != 32) return false;
  out.w = image.GetWidth();
  out.h = image.GetHeight();
  out.bgra.resize(static_cast<size_t>(out.w) * out.h * 4);
  // Copies row by row through GetPixelAddress, so the result is packed and starts with the top row
  // however the image lays out its rows in memory.
  for (int y = 0; y < out.h; ++y)
    std::memcpy(&out.bgra[static_cast<size_t>(y) * out.w * 4], image.GetPixelAddress(0, y), out.w * 4);
  return true;
}

// One state picture cut out of a strip.
Picture State(const Picture& strip, int states, bool horizontal, int k) {
  Picture s;
  // The strip's length must divide evenly by the state count, which the first test checks for the
  // loader's table, and k must be below that count. A stacked 20 x 80 strip with 4 states and k =
  // 2 gives x0 = 0, y0 = 40 and a picture of 20 x 20.
  s.w = horizontal ? strip.w / states : strip.w;
  s.h = horizontal ? strip.h : strip.h / states;
  const int x0 = horizontal ? k * s.w : 0, y0 = horizontal ? 0 : k * s.h;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) s.bgra.insert(s.bgra.end(), strip.At(x0 + x, y0 + y), strip.At(x0 + x, y0 + y) + 4);
  return s;
}

// The shape of a picture without its colours: one coverage value per pixel in row order, so two
// pictures of the same size can be compared index by index.
std::vector<uint8_t> Alpha(const Picture& p) {
  std::vector<uint8_t> a;
  for (size_t i = 3; i < p.bgra.size(); i += 4) a.push_back(p.bgra[i]);
  return a;
}

// Mean of (blue, green, red) weighted by alpha.
void MeanColour(const Picture& p, double out[3]) {
  // Weighting keeps the empty area around an icon from pulling the mean down: an opaque pixel with
  // blue 200 beside a transparent one with blue 0 gives 200, not 100. A soft edge pixel counts by
  // its coverage.
  double sum[3] = {0, 0, 0}, weight = 0;
  for (size_t i = 0; i < p.bgra.size(); i += 4) {
    const double a = p.bgra[i + 3] / 255.0;
    for (int c = 0; c < 3; ++c) sum[c] += p.bgra[i + c] * a;
    weight += a;
  }
  // A fully transparent picture has no weight; it gives 0 instead of a division by zero.
  for (int c = 0; c < 3; ++c) out[c] = weight > 0 ? sum[c] / weight : 0;
}
// Takes the channels in the order MeanColour writes them. The weights add up to 1, so the result
// stays between 0 and 255.
double Luma(const double bgr[3]) { return 0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2]; }

// A button picture: its file, how its control uses its states (N normal, H hover, P pressed or
// checked, D disabled), and what it means; pictures of one meaning may look alike.
struct Button {
  // Path below the scale folder; it may contain a subfolder.
  std::string file;
  // One letter for each state in strip order, so its length is also the state count: in NHDP the
  // disabled picture is number 2, counted from 0. Each row starts with N, which the tint checks
  // rely on.
  const char* looks;
  // Compared as text, so two buttons that may look alike need exactly the same wording.
  const char* meaning;
  // Most strips lie side by side and leave this out; stacked ones set it to false.
  bool horizontal = true;
};

// The tests cut the strips by these rows, so a row must match its picture: with a letter too many
// or too few, State would cut across the icons. Rows that share a meaning, such as the three that
// close a window, are not compared with each other.
std::vector<Button> Buttons() {
  std::vector<Button> b = {
      {"Caption_Close.png", "N", "close window"},        {"Caption_Min.png", "N", "minimise"},
      {"Caption_Max.png", "N", "maximise"},              {"Caption_Restore.png", "N", "restore"},
      {"Caption_Record.png", "N", "record"},             {"Caption_Percentage.png", "NP", "display scale"},
      {"Caption_Edit.png", "NP", "edit tool"},           {"Caption_Crop.png", "NP", "crop"},
      {"Caption_Pan.png", "NP", "pan"},                  {"Caption_Share.png", "N", "produce"},
      {"Property_Switch.png", "N", "properties"},        {"Library_Media.png", "N", "media"},
      {"Library_Caption.png", "N", "captions"},          {"Library_Audio_Recorder.png", "N", "microphone"},
      {"Library_Audio_Effect.png", "N", "audio effects"}, {"Library_Transition.png", "N", "transitions"},
      {"Library_Filter.png", "N", "filters"},            {"Track_Zoomout.png", "N", "zoom out"},
      {"Track_Zoomin.png", "N", "zoom in"},              {"Track_Undo.png", "ND", "undo"},
      {"Track_Redo.png", "ND", "redo"},                  {"Track_Split.png", "ND", "split"},
      {"Track_Copy.png", "ND", "copy"},                  {"Track_Cut.png", "ND", "cut"},
      {"Track_Paste.png", "ND", "paste"},                {"Track_SeekLeft.png", "ND", "seek to the selection's start"},
      {"Track_SeekRight.png", "ND", "seek to the selection's end"}, {"Track_SeekPlayhead.png", "ND", "seek to the playhead"},
      {"Track_Enable.png", "NH", "shown track"},         {"Track_Disable.png", "NH", "hidden track"},
      {"Track_Lock.png", "NH", "locked track"},          {"Track_Unlock.png", "NH", "unlocked track"},
      {"Player_Play.png", "NHDP", "play"},               {"Player_Pause.png", "NHDP", "pause"},
      {"Player_Previous_Frame.png", "NHDP", "previous frame"}, {"Player_Next_Frame.png", "NHDP", "next frame"},
      {"Player_Previous_Media.png", "NHDP", "previous media"}, {"Player_Next_Media.png", "NHDP", "next media"},
      {"Player_Volume.png", "NHDP", "volume"},           {"Player_Mute.png", "NHDP", "muted"},
      {"Media_Add.png", "ND", "add"},                    {"Media_Remove.png", "ND", "remove"},
      {"Media_Thumb_View.png", "NP", "thumbnail view"},  {"Media_List_View.png", "NP", "list view"},
      {"AudioRecorder_Refresh.png", "ND", "refresh"},    {"Preview_Close.png", "ND", "close window"},
      {"Preview_Max.png", "ND", "maximise"},             {"Preview_Restore.png", "ND", "restore"},
      {"Preview_Min.png", "ND", "minimise"},             {"Preview_Play.png", "NHDP", "play"},
      {"Preview_Pause.png", "NHDP", "pause"},            {"Preview_FullScreen.png", "NHDP", "full screen"},
      {"Preview_ExitFullScreen.png", "NHDP", "leave full screen"}, {"CaptionEdit_Option.png", "N", "caption options"},
      {"Dialog_Close.png", "ND", "close window"},        {"CaptionEdit_Bold.png", "NP", "bold"},
      {"CaptionEdit_Italic.png", "NP", "italic"},        {"CaptionEdit_Underline.png", "NP", "underline"},
      {"CaptionEdit_Normal_Alignment.png", "NP", "justified"}, {"CaptionEdit_Left_Alignment.png", "NP", "left aligned"},
      {"CaptionEdit_Center_Alignment.png", "NP", "centred"}, {"CaptionEdit_Right_Alignment.png", "NP", "right aligned"},
      {"CaptionEdit_Bottom_Position.png", "NP", "at the bottom"}, {"CaptionEdit_Middle_Position.png", "NP", "in the middle"},
      {"CaptionEdit_Top_Position.png", "NP", "at the top"}, {"Canvas_Option_Lock.png", "NDP", "keep the ratio"},
      {"Layer_Property_Arrow_Up.png", "N", "collapse"},  {"Layer_Property_Arrow_Down.png", "N", "expand"},
  };
  // These strips have their four states one below the other, so each row passes false for
  // horizontal.
  const Button stacked[] = {
      {"Track_Add.png", "NHDP", "add track", false},
      {"AudioRecorder_Record.png", "NHDP", "record", false},
      {"AudioRecorder_Stop.png", "NHDP", "stop", false},
      {"Screen Capture/Screen_Capture_Lock.png", "NHDP", "keep the ratio", false},
      {"Screen Capture/Screen_Capture_Save.png", "NHDP", "save", false},
      {"Screen Capture/Screen_Capture_Discard.png", "NHDP", "discard", false},
      {"Screen Capture/Screen_Capture_Record.png", "NHDP", "record", false},
      {"Screen Capture/Screen_Capture_Start.png", "NHDP", "play", false},
      {"Screen Capture/Screen_Capture_Pause.png", "NHDP", "pause", false},
      {"Screen Capture/Screen_Capture_Extend.png", "NHDP", "expand", false},
      {"Screen Capture/Screen_Capture_Shrink.png", "NHDP", "collapse", false},
  };
  b.insert(b.end(), std::begin(stacked), std::end(stacked));
  return b;
}

TEST(SkinPictures, EveryMemberIsAStripOfItsStatesAtEveryScale) {
  for (int scale : kScales)
    for (int k = 0; k < SKIN_IMAGE_COUNT; ++k) {
      // Walks the loader's own table and not Buttons(), so a picture added there is covered
      // without a change here.
      const SKINIMAGEFILE* f = GetSkinImageFile(k);
      const std::string file = Utf16ToUtf8(f->fileName);
      Picture p;
      // Has to stop the test: a picture that failed to load is 0 x 0, and 0 divides evenly, so the
      // next check would pass.
      ASSERT_TRUE(Load(ThemeFolder(scale) + file, p)) << file << " at " << scale;
      EXPECT_EQ((f->horizontal ? p.w : p.h) % f->stateCount, 0) << file << " at " << scale;
    }
}

TEST(SkinPictures, EveryButtonStateIsItsIconsShapeInItsOwnTint) {
  for (int scale : kScales)
    for (const Button& b : Buttons()) {
      SCOPED_TRACE(b.file + " at " + std::to_string(scale));
      Picture strip;
      ASSERT_TRUE(Load(ThemeFolder(scale) + b.file, strip));
      const int states = static_cast<int>(std::strlen(b.looks));
      // The first state is the reference: its coverage must recur in the others, and its colour is
      // what their tints are measured against.
      const Picture first = State(strip, states, b.horizontal, 0);
      const std::vector<uint8_t> shape = Alpha(first);
      // Counts pixels that are more than half covered. An icon of 20 x 20 must have at least 5 of
      // them and fewer than 360.
      const size_t covered = std::count_if(shape.begin(), shape.end(), [](uint8_t a) { return a > 127; });
      EXPECT_GE(covered, 5u) << "the icon is hardly there";
      EXPECT_LT(covered, shape.size() * 9 / 10) << "a plate, not an icon";
      // Mean brightness and blue surplus by state letter, so the checks below need not know where
      // a state lies in the strip.
      std::map<char, double> luma;
      std::map<char, double> blueness;
      for (int k = 0; k < states; ++k) {
        const Picture s = State(strip, states, b.horizontal, k);
        // Coverage must agree exactly, so a disabled state has to be made by another colour;
        // fading its alpha would fail here.
        EXPECT_EQ(Alpha(s), shape) << "state " << k << " is another shape";
        double mean[3];
        MeanColour(s, mean);
        luma[b.looks[k]] = Luma(mean);
        // Blue minus red: 0 for any grey, however bright, and positive for a bluish tint, so a
        // state that is only lighter does not pass as the accent.
        blueness[b.looks[k]] = mean[0] - mean[2];
      }
      // Asks with count first because operator[] would add a missing state with the value 0 and
      // then compare that.
      if (luma.count('D')) {
        // The margins make a difference visible and not just measurable: with a normal brightness
        // of 200, disabled must be below 180 and hover above 205.
        EXPECT_LT(luma['D'], luma['N'] - 20) << "disabled is not dimmer";
      }
      if (luma.count('H')) {
        EXPECT_GT(luma['H'], luma['N'] + 5) << "hover is not brighter";
      }
      if (luma.count('P')) {
        EXPECT_GT(blueness['P'], blueness['N'] + 20) << "pressed is not the accent";
      }
    }
}

// Icons with round or slanted outlines have soft edges at every scale (a glyph drawn on whole
// pixels has none).
TEST(SkinPictures, RoundAndSlantedIconsAreAntiAliased) {
  // Each name must also appear in Buttons(), which supplies the state count and direction needed
  // to cut the strip.
  const char* const round[] = {"Player_Play.png", "Preview_Play.png", "Caption_Record.png", "Track_Undo.png",
                               "Track_Redo.png", "Track_Zoomin.png", "Player_Volume.png", "Caption_Close.png",
                               "Screen Capture/Screen_Capture_Record.png", "AudioRecorder_Record.png",
                               "Layer_Property_Arrow_Down.png", "Track_Cut.png"};
  // Kept in a variable for the whole test, since find_if returns an iterator into it.
  const std::vector<Button> buttons = Buttons();
  for (int scale : kScales)
    for (const char* file : round) {
      const auto b = std::find_if(buttons.begin(), buttons.end(), [&](const Button& x) { return x.file == file; });
      ASSERT_NE(b, buttons.end()) << file;
      Picture strip;
      ASSERT_TRUE(Load(ThemeFolder(scale) + b->file, strip)) << b->file;
      // The first state is enough, as the test above holds the other states to the same coverage.
      const std::vector<uint8_t> shape = Alpha(State(strip, static_cast<int>(std::strlen(b->looks)), b->horizontal, 0));
      // A set counts different values, not pixels: an edge of a single half-transparent tone gives
      // one entry however long it is, while real smoothing gives several.
      std::set<uint8_t> partial;
      for (uint8_t a : shape)
        if (a > 0 && a < 255) partial.insert(a);
      EXPECT_GE(partial.size(), 3u) << b->file << " at " << scale << " has hard edges only";
    }
}

TEST(SkinPictures, ButtonsOfDifferentMeaningLookDifferent) {
  for (int scale : kScales) {
    const std::vector<Button> buttons = Buttons();
    // Filled in the order of buttons, so one index serves both; a failed load ends the test before
    // the two can get out of step.
    std::vector<Picture> firsts;
    for (const Button& b : buttons) {
      Picture strip;
      ASSERT_TRUE(Load(ThemeFolder(scale) + b.file, strip)) << b.file;
      firsts.push_back(State(strip, static_cast<int>(std::strlen(b.looks)), b.horizontal, 0));
    }
    for (size_t i = 0; i < buttons.size(); ++i)
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        // The meanings are char pointers; without the std::string this would compare addresses and
        // not words.
        if (std::string(buttons[i].meaning) == buttons[j].meaning) continue;
        const Picture &a = firsts[i], &b = firsts[j];
        // Pictures of different size have no matching pixels to compare, so the pair is left out.
        if (a.w != b.w || a.h != b.h) continue;
        // Shapes count, not tints: two different icons differ in many pixels' coverage.
        const std::vector<uint8_t> sa = Alpha(a), sb = Alpha(b);
        size_t differing = 0;
        // The comparison adds 0 or 1 for each pixel. Coverage has to differ by more than 64 of
        // 255, so slightly different edge smoothing does not count: 0 against 255 does, 100
        // against 150 does not.
        for (size_t p = 0; p < sa.size(); ++p) differing += std::abs(sa[p] - sb[p]) > 64;
        EXPECT_GE(differing, 8u) << buttons[i].file << " and " << buttons[j].file << " at " << scale;
      }
  }
}

TEST(SkinPictures, LibraryPicturesArePhotosThatTellTheirEffectsApart) {
  // Starts with two pictures named here; the search in the loop keeps a file from being listed
  // twice if the table has it too.
  std::vector<std::string> files = {"Transitions/Trans_From.png", "Transitions/Trans_To.png"};
  for (int k = 0; k < SKIN_IMAGE_COUNT; ++k) {
    const std::string file = Utf16ToUtf8(GetSkinImageFile(k)->fileName);
    // rfind with position 0 looks only at the start of the name, so this tests for a prefix.
    if ((file.rfind("Transitions/", 0) == 0 || file.rfind("Filters/", 0) == 0) &&
        std::find(files.begin(), files.end(), file) == files.end())
      files.push_back(file);
  }
  // Keeps the checks below from passing on a short or empty list. The number has to change when a
  // transition or filter picture is added or removed.
  ASSERT_EQ(files.size(), 27u);
  for (int scale : kScales) {
    std::vector<Picture> pictures;
    for (const std::string& file : files) {
      SCOPED_TRACE(file + " at " + std::to_string(scale));
      Picture p;
      ASSERT_TRUE(Load(ThemeFolder(scale) + file, p));
      // 120 x 90 at scale 100, with fractions cut: at 125 the height is 90 * 125 / 100 = 112.5, so
      // 112.
      EXPECT_EQ(p.w, 120 * scale / 100);
      EXPECT_EQ(p.h, 90 * scale / 100);
      std::set<uint32_t> colours;
      // Both start true and are cleared by the first pixel that breaks them, so a single coloured
      // pixel makes the picture not grey.
      bool opaque = true, grey = true;
      for (size_t i = 0; i < p.bgra.size(); i += 4) {
        // Packs the three colour bytes into one number and leaves alpha out, so the set's size is
        // the number of different colours.
        colours.insert(p.bgra[i] | p.bgra[i + 1] << 8 | p.bgra[i + 2] << 16);
        opaque = opaque && p.bgra[i + 3] == 255;
        const int spread = std::max({p.bgra[i], p.bgra[i + 1], p.bgra[i + 2]}) - std::min({p.bgra[i], p.bgra[i + 1], p.bgra[i + 2]});
        // Lets the channels of a grey pixel differ by up to 3, so (100, 102, 103) still counts as
        // grey.
        grey = grey && spread <= 3;
      }
      EXPECT_TRUE(opaque);
      // A black and white picture has at most 256 tones; it must use most of them.
      if (file == "Filters/ImageFilter_BlackWhite.png") {
        EXPECT_TRUE(grey);
        EXPECT_GE(colours.size(), 150u);
      } else {
        EXPECT_FALSE(grey);
        EXPECT_GE(colours.size(), 2000u) << "a plate, not a photo";
      }
      // Pictures are stored in the order of files, so the comparison below can name them by the
      // same index.
      pictures.push_back(std::move(p));
    }
    for (size_t i = 0; i < pictures.size(); ++i)
      for (size_t j = i + 1; j < pictures.size(); ++j) {
        size_t differing = 0;
        for (size_t p = 0; p < pictures[i].bgra.size(); p += 4)
          differing += std::abs(pictures[i].bgra[p] - pictures[j].bgra[p]) + std::abs(pictures[i].bgra[p + 1] - pictures[j].bgra[p + 1]) +
                           std::abs(pictures[i].bgra[p + 2] - pictures[j].bgra[p + 2]) >
                       24;
        // More than one pixel in fifty must differ: at scale 100 a picture has 10800 pixels, so at
        // least 217.
        EXPECT_GT(differing, pictures[i].bgra.size() / 4 / 50) << files[i] << " and " << files[j] << " at " << scale;
      }
  }
}

// The produce wizard's first page covers its banner but for the strip at the left (640 less the
// page's 420 and a pixel either side): the banner's words must lie in that strip.
TEST(SkinPictures, TheWizardBannersWordsLieInTheStripItsFirstPageLeaves) {
  for (int scale : kScales) {
    SCOPED_TRACE(scale);
    Picture banner;
    ASSERT_TRUE(Load(ThemeFolder(scale) + "App_Banner.png", banner));
    // 218 pixels at scale 100. Multiplying before dividing keeps the precision: at 125 it is
    // 272.5, cut to 272.
    const int strip = (640 - 420 - 2) * scale / 100;
    // A banner no wider than the strip would have no pixels outside it, and the last check would
    // pass without testing anything.
    ASSERT_GT(banner.w, strip);
    int inside = 0, outside = 0;
    for (int y = 0; y < banner.h; ++y)
      for (int x = 0; x < banner.w; ++x) {
        const uint8_t* p = banner.At(x, y);
        // Only bright pixels count as lettering; the rest is taken as background. The weights are
        // the ones Luma uses.
        if (0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2] < 170) continue;
        // The conditional picks one of the two counters itself, not a copy, so the increment lands
        // in it.
        ++(x < strip ? inside : outside);
      }
    // Requires a minimum of lettering, 60 pixels at scale 100 and 120 at 200, so a banner without
    // words cannot pass.
    EXPECT_GT(inside, 60 * scale / 100) << "the name and the line below it";
    // No tolerance: a single bright pixel to the right of the strip fails, as the page would cover
    // it.
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace
