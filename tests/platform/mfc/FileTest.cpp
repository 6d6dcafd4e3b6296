// CFile round trips, open modes and failures, CFileFind walks.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "afx.h"

namespace {

// The process id in the name keeps test processes that run side by side apart. Repeated calls in
// one process return the same folder: creating it again fails harmlessly, as the result is not
// looked at.
CString TempFolder() {
  WCHAR buf[1024];
  ::GetTempPathW(1024, buf);
  CString dir;
  dir.Format(u"%smfcfile-%u", buf, (unsigned)::GetCurrentProcessId());
  ::CreateDirectoryW(dir, nullptr);
  return dir;
}

TEST(FileTest, WriteSeekReadRoundTrip) {
  CString path = TempFolder() + u"/data.bin";
  {
    // This f closes in its destructor at the end of the block, before the same path is opened
    // again below.
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
    const char text[] = "0123456789";
    f.Write(text, 10);
    EXPECT_EQ(f.GetPosition(), 10u);
    EXPECT_EQ(f.GetLength(), 10u);
    EXPECT_EQ(f.GetFileName(), CString(u"data.bin"));
    EXPECT_EQ(f.GetFileTitle(), CString(u"data"));
  }
  CFile f(path, CFile::modeReadWrite);
  // Read adds no terminator, so the zeroed buffer is what makes the string compare work.
  char buf[16] = {};
  EXPECT_EQ(f.Seek(-4, CFile::end), 6u);
  EXPECT_EQ(f.Read(buf, 16), 4u);
  EXPECT_STREQ(buf, "6789");
  EXPECT_EQ(f.Read(buf, 16), 0u);  // at the end
  f.SeekToBegin();
  f.Write("ab", 2);
  // Cuts "ab23456789" down to "ab23". The Seek after it sets the read position explicitly,
  // whatever SetLength left behind.
  f.SetLength(4);
  EXPECT_EQ(f.GetLength(), 4u);
  f.Seek(0, CFile::begin);
  char buf2[8] = {};
  EXPECT_EQ(f.Read(buf2, 8), 4u);
  EXPECT_STREQ(buf2, "ab23");
  f.Close();
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);

  // modeNoTruncate keeps the contents.
  CFile g;
  ASSERT_TRUE(g.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead));
  EXPECT_EQ(g.GetLength(), 4u);
  g.Close();
  CFile::Remove(path);
}

TEST(FileTest, FailuresReportCauseAndThrowFromTheConstructor) {
  // The folder "missing" is not created here, so the open fails on the path before the file name
  // matters; either cause is accepted.
  CString missing = TempFolder() + u"/missing/none.txt";
  CFileException e;
  CFile f;
  EXPECT_FALSE(f.Open(missing, CFile::modeRead, &e));
  EXPECT_TRUE(e.m_cause == CFileException::badPath || e.m_cause == CFileException::fileNotFound);
  WCHAR msg[256];
  EXPECT_TRUE(e.GetErrorMessage(msg, 256));
  EXPECT_NE(CString(msg).Find(u"none.txt"), -1);

  bool thrown = false;
  try {
    CFile g(missing, CFile::modeRead);
  } catch (CFileException* pe) {
    thrown = true;
    EXPECT_NE(pe->m_lOsError, 0);
    // MFC exceptions are thrown by pointer, and whoever catches one without rethrowing it frees it
    // with Delete.
    pe->Delete();
  }
  EXPECT_TRUE(thrown);

  // Cleared so that the throw above cannot satisfy the check on Remove.
  thrown = false;
  try {
    CFile::Remove(missing);
  } catch (CFileException* pe) {
    thrown = true;
    pe->Delete();
  }
  EXPECT_TRUE(thrown);
}

TEST(FileTest, FindWalksEveryEntryOnce) {
  CString dir = TempFolder() + u"/find";
  ::CreateDirectoryW(dir, nullptr);
  ::CreateDirectoryW(dir + u"/sub", nullptr);
  for (const char16_t* n : {u"/a.txt", u"/b.txt", u"/c.dat"}) {
    CFile f(dir + n, CFile::modeCreate | CFile::modeWrite);
    f.Write("x", 1);
  }
  CFileFind finder;
  std::set<std::u16string> names;
  BOOL bWorking = finder.FindFile(dir + u"/*.*");
  ASSERT_TRUE(bWorking);
  // FindNextFile makes an entry current and returns whether another one follows. The body must
  // therefore still handle the entry when the result is FALSE, or the last one would be lost.
  while (bWorking) {
    bWorking = finder.FindNextFile();
    if (finder.IsDots()) continue;
    names.insert(finder.GetFileName().GetString());
    if (finder.GetFileName() == u"sub") {
      EXPECT_TRUE(finder.IsDirectory());
    } else {
      EXPECT_FALSE(finder.IsDirectory());
      EXPECT_EQ(finder.GetLength(), 1u);
      CFile f(finder.GetFilePath(), CFile::modeRead);  // the path is usable as found
      EXPECT_EQ(f.GetLength(), 1u);
    }
  }
  EXPECT_EQ(names, (std::set<std::u16string>{u"a.txt", u"b.txt", u"c.dat", u"sub"}));

  // A pattern, and the last entry reported after FindNextFile returned FALSE.
  ASSERT_TRUE(finder.FindFile(dir + u"/*.dat"));
  EXPECT_FALSE(finder.FindNextFile());
  EXPECT_EQ(finder.GetFileName(), CString(u"c.dat"));
  EXPECT_EQ(finder.GetFileTitle(), CString(u"c"));
  EXPECT_FALSE(finder.FindFile(dir + u"/*.none"));

  // RemoveDirectoryW takes only empty folders, so the files and then "sub" go first.
  for (const char16_t* n : {u"/a.txt", u"/b.txt", u"/c.dat"}) CFile::Remove(dir + n);
  ::RemoveDirectoryW(dir + u"/sub");
  ::RemoveDirectoryW(dir);
}

}  // namespace
