/*
 * Checks that pane sizes and a frame window's placement survive being stored in the registry and
 * read back, sizes also across a change of display scale. The fixture points the registry at a
 * database in a fresh temporary folder, sets 96 dpi and fetches the shared manager; teardown
 * destroys that instance, so no remembered size reaches the next test. The size tests call Load
 * before they read anything, while the placement test needs only static functions and a real
 * window.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "DpiScale.h"
#include "DualRegKey.h"
#include "WndLayoutManager.h"

namespace {

class Layout : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/orvane-layout-XXXXXX";
    m_folder = mkdtemp(pattern);
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
    CDpiScale::OverrideDpi(96, 96);
    m_manager = CWndLayoutManager::GetInstance();
  }
  void TearDown() override {
    CWndLayoutManager::DestroyInstance();
    CDpiScale::OverrideDpi(96, 96);
    std::filesystem::remove_all(m_folder);
  }
  // Reads through a key of its own, past the manager's memory, so it sees what Save really wrote.
  // The fallback 0xFFFF differs from each size the test expects.
  DWORD Stored(LPCWSTR name) {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, MONTRIX_REGISTRY_KEY);
    return key.GetDWORD(name, 0xFFFF);
  }
  HWND Frame() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"OrvaneLayoutTestFrame";
    // When both tests that call this run in one process, the second registration fails because the
    // class exists; the result is ignored, as the window can still be created.
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, u"", WS_OVERLAPPEDWINDOW, 100, 80, 800, 600, nullptr, nullptr,
                           nullptr, nullptr);
  }
  std::string m_folder;
  CWndLayoutManager* m_manager = nullptr;
};

}  // namespace

TEST_F(Layout, FirstStartSizesAtEachScaleAndTheirSavedForm) {
  m_manager->Load();
  EXPECT_EQ(m_manager->GetEditHeight(FALSE), 350);
  EXPECT_EQ(m_manager->GetTabPageTitleWidth(), 160);
  EXPECT_EQ(m_manager->GetLibraryWidth(TRUE), 456);
  CDpiScale::OverrideDpi(144, 144);  // scale step 1.5
  m_manager->Load();
  EXPECT_EQ(m_manager->GetEditHeight(FALSE), 350);  // a remembered value stays
  EXPECT_EQ(m_manager->GetEditHeight(TRUE), 525);   // one never read takes the current
  m_manager->SetEditHeight(540, FALSE, TRUE);
  HWND frame = Frame();
  m_manager->Save(frame);
  EXPECT_EQ(Stored(u"EditWndHeight"), 360u);  // stored in 100 % units
  EXPECT_EQ(Stored(u"TabPageTitleWidth"), 160u);
  // Dropping the instance drops its remembered sizes, so the 540 below can only come from the
  // stored 360 times 1.5.
  CWndLayoutManager::DestroyInstance();
  m_manager = CWndLayoutManager::GetInstance();
  m_manager->Load();
  EXPECT_EQ(m_manager->GetEditHeight(FALSE), 540);  // and read back scaled
  DestroyWindow(frame);
}

TEST_F(Layout, ClampedSizesChangeOnlyTheirWindowState) {
  m_manager->Load();
  m_manager->GetEditHeight(TRUE);  // both window states laid out once
  m_manager->GetEditHeight(FALSE);
  m_manager->GetLibraryWidth(TRUE);
  m_manager->GetLibraryWidth(FALSE);
  RECT client{0, 0, 1000, 600};
  EXPECT_EQ(CWndLayoutManager::GetMaxEditHeight(client), 400);
  EXPECT_EQ(CWndLayoutManager::GetMaxLibraryWidth(client), 580);
  m_manager->SetEditHeight(400, TRUE, TRUE);  // a small maximised window clamped it
  EXPECT_EQ(m_manager->GetEditHeight(TRUE), 400);
  EXPECT_EQ(m_manager->GetEditHeight(FALSE), 350);
  m_manager->SetEditHeight(300, FALSE, FALSE);  // a drag sets both
  EXPECT_EQ(m_manager->GetEditHeight(TRUE), 300);
  EXPECT_EQ(m_manager->GetEditHeight(FALSE), 300);
  // With these flags only the restored width moves; the maximised one keeps its first 456.
  m_manager->SetLibraryWidth(500, TRUE, FALSE);
  EXPECT_EQ(m_manager->GetLibraryWidth(FALSE), 500);
  EXPECT_EQ(m_manager->GetLibraryWidth(TRUE), 456);
  m_manager->SetTabPageTitleWidth(120);
  EXPECT_EQ(m_manager->GetTabPageTitleWidth(), 120);
}

TEST_F(Layout, PlacementComesBackAsItWasLeft) {
  HWND frame = Frame();
  // Nothing stored: the caller's show command (maximised on the first start).
  EXPECT_EQ(CWndLayoutManager::RestorePlacement(MONTRIX_REGISTRY_KEY, u"ModeWndPos", frame, SW_SHOWMAXIMIZED),
            SW_SHOWMAXIMIZED);
  // The frame was created hidden and unmaximised, so RestorePlacement itself applied the show
  // command it returned.
  EXPECT_TRUE(IsZoomed(frame));

  // Left maximised: maximised again where the new frame is, the stored placement not applied.
  CWndLayoutManager::SavePlacement(MONTRIX_REGISTRY_KEY, u"ModeWndPos", frame);
  ShowWindow(frame, SW_RESTORE);
  EXPECT_EQ(CWndLayoutManager::RestorePlacement(MONTRIX_REGISTRY_KEY, u"ModeWndPos", frame, SW_SHOWMAXIMIZED),
            SW_SHOWMAXIMIZED);

  // Left minimised from the restored state: restored at its normal position.
  ShowWindow(frame, SW_RESTORE);
  SetWindowPos(frame, nullptr, 30, 40, 640, 480, SWP_NOZORDER);
  ShowWindow(frame, SW_SHOWMINIMIZED);
  CWndLayoutManager::SavePlacement(MONTRIX_REGISTRY_KEY, u"ModeWndPos", frame);
  ShowWindow(frame, SW_RESTORE);
  // Moved and resized away from the saved placement, so a left of 30 and a width of 640 can only
  // come from the registry.
  SetWindowPos(frame, nullptr, 0, 0, 200, 200, SWP_NOZORDER);
  EXPECT_EQ(CWndLayoutManager::RestorePlacement(MONTRIX_REGISTRY_KEY, u"ModeWndPos", frame, SW_SHOWMAXIMIZED),
            SW_SHOWNORMAL);
  RECT r;
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_FALSE(IsIconic(frame));
  DestroyWindow(frame);
}
