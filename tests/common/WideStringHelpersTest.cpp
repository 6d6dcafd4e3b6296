/*
 * Checks copying wide strings and loading them by numeric id through a lookup function held in the
 * application context. A fake table stands in for real resources and is installed by a guard
 * object for the length of one test.
 */
#include <gtest/gtest.h>

#include <string>

#include "WideStringHelpers.h"
#include "support/TestAppContext.h"

namespace {

bool FakeTable(HMODULE module, UINT id, std::u16string& out) {
  if (module != nullptr)
    return false;  // only the program's own table
  if (id == 7018) {
    out = u"Loaded text";
    return true;
  }
  if (id == 7019) {
    // Success with no characters lets the test tell an empty entry from an unknown id;
    // LoadResourceString must report both as failure.
    out.clear();  // an entry that loads no characters
    return true;
  }
  return false;
}

// A context of the test's own with the fake string table as its lookup.
struct LookupGuard : CTestAppContext {
  LookupGuard() { SetValue(AppStringResourceLookup, &FakeTable); }
};

}  // namespace

TEST(WideStringHelpers, AssignHandlesNullAndSelfReference) {
  CString s = u"abcdef";
  AssignWideString(s, nullptr);
  EXPECT_TRUE(s.IsEmpty());
  s = u"abcdef";
  // The source points into the string's own buffer, so the copy must not lose those characters
  // while it replaces the content.
  AssignWideString(s, s.GetString() + 2);
  EXPECT_EQ(s.GetStdString(), u"cdef");
}

TEST(WideStringHelpers, ResourceStringsThroughTheLookup) {
  LookupGuard guard;
  CString s = u"unchanged";
  EXPECT_TRUE(LoadResourceString(s, 7018));
  EXPECT_EQ(s.GetStdString(), u"Loaded text");
  s = u"unchanged";
  EXPECT_FALSE(LoadResourceString(s, 7019));
  EXPECT_FALSE(LoadResourceString(s, 1));
  // The id exists, but the fake table refuses a foreign module. None of the three failures may
  // touch the target string.
  EXPECT_FALSE(LoadResourceString(s, 7018, reinterpret_cast<HMODULE>(0x1000)));
  EXPECT_EQ(s.GetStdString(), u"unchanged");

  // A pointer whose value is a small integer is taken as a resource id, not as an address to read.
  EXPECT_EQ(MakeWideString(reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(7018))).GetStdString(),
            u"Loaded text");
  EXPECT_TRUE(MakeWideString(reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(5))).IsEmpty());
  EXPECT_EQ(MakeWideString(u"literal").GetStdString(), u"literal");
  EXPECT_TRUE(MakeWideString(nullptr).IsEmpty());
}

TEST(WideStringHelpers, WithoutALookupNothingLoads) {
  CTestAppContext context;
  CString s = u"x";
  EXPECT_FALSE(LoadResourceString(s, 7018));
  EXPECT_EQ(s.GetStdString(), u"x");
}
