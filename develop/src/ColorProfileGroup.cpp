/*
 * Stores a profile name in a fixed buffer and compares groups by that name and their flags.
 */
#include "ColorProfileGroup.h"

#include <string_view>

// A null name is stored as empty, and a long one is cut to NameLength - 1 units so the terminator
// fits.
void ColorProfileGroup::SetProfileName(LPCWSTR name) {
  size_t length = 0;
  if (name != nullptr)
    while (length < NameLength - 1 && name[length] != 0)
      ++length;
  for (size_t i = 0; i < length; ++i)
    ProfileName[i] = name[i];
  ProfileName[length] = 0;
}

// The views end at the first NUL, so leftovers from a longer earlier name do not count.
bool ColorProfileGroup::IsEqual(const ColorProfileGroup& o) const {
  return Active == o.Active && Version == o.Version &&
         std::u16string_view(ProfileName) == std::u16string_view(o.ProfileName);
}
