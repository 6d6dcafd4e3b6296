/*
 * Loads modules by their Windows DLL names and checks handles, paths, exported functions and
 * reference counts. The shared object must lie in the folder of the running program, which the
 * tests find through /proc. A module can also be registered from within the program, with a lookup
 * function in place of a file.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <unistd.h>

#include <string>

#include "KernelExtras.h"
#include "Utf.h"

namespace {

// readlink adds no terminator, so the path is built from the returned length; a failure gives an
// empty string. The result has no slash at its end.
std::u16string ProgramFolder() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, n > 0 ? (size_t)n : 0);
  return Utf8ToUtf16(path.substr(0, path.rfind('/')));
}

int BuiltinAnswer() { return 7; }

FARPROC LookupBuiltin(LPCSTR name) {
  // An ordinal travels as a small number in the pointer, so it must be told apart before the name
  // is read as text.
  if (IS_INTRESOURCE(name)) return LOWORD((ULONG_PTR)name) == 2 ? (FARPROC)(void (*)())BuiltinAnswer : nullptr;
  return std::string(name) == "BuiltinAnswer" ? (FARPROC)(void (*)())BuiltinAnswer : nullptr;
}

}  // namespace

TEST(Modules, DllNamesLoadSharedObjectsFromTheProgramFolder) {
  HMODULE module = LoadLibraryW(u"KernelTestModule.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto answer = (int (*)())(void (*)())GetProcAddress(module, "KernelTestAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);

  HMODULE again = LoadLibraryW((ProgramFolder() + u"\\KERNELTESTMODULE.dll").c_str());
  EXPECT_EQ(again, nullptr);  // the file name itself is case-sensitive on this system
  std::u16string full = ProgramFolder() + u"/KernelTestModule.dll";
  again = LoadLibraryW(full.c_str());
  EXPECT_EQ(again, module);  // the same module, one more reference
  // Unlike the file lookup above, the search among loaded modules ignores case.
  EXPECT_EQ(GetModuleHandleW(u"kerneltestmodule.dll"), module);

  WCHAR name[MAX_PATH];
  DWORD length = GetModuleFileNameW(module, name, MAX_PATH);
  std::u16string expected = ProgramFolder() + u"/KernelTestModule.so";
  EXPECT_EQ(std::u16string(name, length), expected);

  // Two loads succeeded and the failed one added no reference, so two calls free the module and
  // the third finds nothing to release.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleW(u"KernelTestModule.dll"), nullptr);

  EXPECT_EQ(LoadLibraryW(u"NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(u"Languages\\NoSuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
}

TEST(Modules, ExecutableNameAndBufferRules) {
  WCHAR name[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, name, MAX_PATH);
  std::u16string full(name, length);
  EXPECT_EQ(full, ProgramFolder() + u"/test_kernel");
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(u"test_kernel"));
  EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), name, MAX_PATH), length);

  WCHAR small[5];
  SetLastError(0);
  // A path that is too long returns the buffer size, here 5, with four characters and a terminator
  // stored.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), full.substr(0, 4));
  EXPECT_EQ(GetModuleFileNameW(nullptr, name, length + 1), length);  // exactly fits
  // The result equals that of the exact fit above, so a caller needs the last error to notice the
  // cut.
  EXPECT_EQ(GetModuleFileNameW(nullptr, name, length), length);       // one short: cut
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

TEST(Modules, BuiltinModulesAnswerByNameAndOrdinal) {
  HMODULE registered = KernelRegisterBuiltinModule(u"KernelBuiltin.dll", LookupBuiltin);
  ASSERT_NE(registered, nullptr);
  // Neither case nor a missing extension keeps a registered module from being found.
  EXPECT_EQ(LoadLibraryW(u"KERNELBUILTIN.DLL"), registered);
  EXPECT_EQ(LoadLibraryW(u"KernelBuiltin"), registered);
  auto byName = (int (*)())(void (*)())GetProcAddress(registered, "BuiltinAnswer");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName(), 7);
  EXPECT_NE(GetProcAddress(registered, (LPCSTR)MAKEINTRESOURCEW(2)), nullptr);
  EXPECT_EQ(GetProcAddress(registered, "Other"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(registered));
}
