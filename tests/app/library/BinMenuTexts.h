// The media bin view's context menu, as its items read for the current selection ("-" for a
// separator): what a person sees when the menu opens.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MediaBinSubWnd.h"

inline std::vector<std::u16string> BinMenuTexts(CMediaBinSubWnd* view) {
  CMenu menu, sort;
  EXPECT_TRUE(view->BuildContextMenu(menu, sort));
  std::vector<std::u16string> out;
  for (int i = 0; i < (int)menu.GetMenuItemCount(); ++i) {
    CString text;
    menu.GetMenuString(i, text, MF_BYPOSITION);
    out.push_back(text.IsEmpty() ? u"-" : std::u16string(text.GetString()));
  }
  return out;
}
