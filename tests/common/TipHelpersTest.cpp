// The balloon tip helpers over the toolkit's tip window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TipHelpers.h"
#include "UserTestDriver.h"

namespace {

// Records the helpers' calls into the tip, with the texts and visibility at that moment.
class CRecordingTip : public CXTPTipWindow {
 public:
  struct SCall {
    std::string what;
    std::u16string title, text;
    bool visible;
  };
  BOOL ShowTipWindow(const CPoint& point, DWORD dwTipStyle, UINT nDelay, UINT nElapse, BOOL bCenterHorz,
                     BOOL bShowTitle) override {
    m_calls.push_back({"show", GetTitle().GetString(), GetText().GetString(), IsWindowVisible() != FALSE});
    m_style = dwTipStyle;
    m_delay = nDelay;
    m_elapse = nElapse;
    m_centre = bCenterHorz;
    m_showTitle = bShowTitle;
    return CXTPTipWindow::ShowTipWindow(point, dwTipStyle, nDelay, nElapse, bCenterHorz, bShowTitle);
  }
  void HideTipWindow() override {
    m_calls.push_back({"hide", GetTitle().GetString(), GetText().GetString(), IsWindowVisible() != FALSE});
    CXTPTipWindow::HideTipWindow();
  }
  std::vector<SCall> m_calls;
  DWORD m_style = 0;
  UINT m_delay = 0, m_elapse = 0;
  BOOL m_centre = FALSE, m_showTitle = FALSE;
};

class TipHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserTestDriver::ResetInput();
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), u"parent", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                                  nullptr, nullptr));
  }
  void TearDown() override {
    if (m_tip.m_hWnd != nullptr) m_tip.DestroyWindow();
    m_parent.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
    CWnd::DeleteTempMap();
  }
  CWnd m_parent;
  CRecordingTip m_tip;
};

}  // namespace

TEST_F(TipHelpers, ShowHidesFirstThenShowsTheNewTexts) {
  ASSERT_TRUE(m_tip.Create(&m_parent));
  ShowTipWindow(&m_tip, CPoint(300, 200), u"Old", u"");
  ASSERT_TRUE(m_tip.IsWindowVisible());
  m_tip.m_calls.clear();

  ShowTipWindow(&m_tip, CPoint(320, 220), u"Please enter a number\\nbetween 0.03 and 21600", u"Range", 0, 0, 900,
                TRUE, FALSE);
  ASSERT_EQ(m_tip.m_calls.size(), 2u);
  // The visible tip is hidden with its old text; the new texts arrive while it is hidden.
  EXPECT_EQ(m_tip.m_calls[0].what, "hide");
  EXPECT_EQ(m_tip.m_calls[0].text, u"Old");
  EXPECT_TRUE(m_tip.m_calls[0].visible);
  EXPECT_EQ(m_tip.m_calls[1].what, "show");
  EXPECT_FALSE(m_tip.m_calls[1].visible);
  EXPECT_EQ(m_tip.m_calls[1].title, u"Range");
  EXPECT_EQ(m_tip.m_calls[1].text, u"Please enter a number\nbetween 0.03 and 21600");
  // The toolkit's own arguments pass through.
  EXPECT_EQ(m_tip.m_style, 0u);
  EXPECT_EQ(m_tip.m_delay, 0u);
  EXPECT_EQ(m_tip.m_elapse, 900u);
  EXPECT_TRUE(m_tip.m_centre);
  EXPECT_FALSE(m_tip.m_showTitle);
  EXPECT_TRUE(m_tip.IsWindowVisible());
}

TEST_F(TipHelpers, LineFeedSequences) {
  ASSERT_TRUE(m_tip.Create(&m_parent));
  struct {
    const char16_t* message;
    const char16_t* shown;
  } cases[] = {
      {u"one\\ntwo\\nthree", u"one\ntwo\nthree"},
      {u"\\n", u"\n"},
      {u"a\\\\nb", u"a\\\nb"},       // the backslash before a sequence stays
      {u"path C:\\new", u"path C:\new"},  // every backslash-n counts, as the program writes them
      {u"tab\\t and end\\", u"tab\\t and end\\"},
      {u"already\nreal", u"already\nreal"},
  };
  for (const auto& c : cases) {
    ShowTipWindow(&m_tip, CPoint(10, 10), c.message, u"");
    EXPECT_EQ(std::u16string(m_tip.GetText().GetString()), std::u16string(c.shown)) ;
  }
}

TEST_F(TipHelpers, HideAndNothingWithoutAWindow) {
  // No window yet: neither helper touches the tip.
  ShowTipWindow(&m_tip, CPoint(10, 10), u"text", u"title");
  HideTipWindow(&m_tip);
  EXPECT_TRUE(m_tip.m_calls.empty());
  EXPECT_TRUE(m_tip.GetText().IsEmpty());
  ShowTipWindow(nullptr, CPoint(10, 10), u"text", u"title");
  HideTipWindow(nullptr);

  ASSERT_TRUE(m_tip.Create(&m_parent));
  ShowTipWindow(&m_tip, CPoint(10, 10), u"text", u"", TWS_XTP_DROPSHADOW, 0, 0);
  EXPECT_TRUE(m_tip.IsTipPending());
  HideTipWindow(&m_tip);
  EXPECT_FALSE(m_tip.IsWindowVisible());
  EXPECT_FALSE(m_tip.IsTipPending());
  // A delayed tip is stopped before it appears.
  ShowTipWindow(&m_tip, CPoint(10, 10), u"later", u"", TWS_XTP_DROPSHADOW, 50, 0);
  HideTipWindow(&m_tip);
  CUserTestDriver::PumpFor(120);
  EXPECT_FALSE(m_tip.IsWindowVisible());
}
