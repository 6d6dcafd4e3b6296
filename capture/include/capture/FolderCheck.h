// CFolderCheck: whether a folder can take a recording, tried the way a save would (a new file is
// made in it and removed), and the words that tell the user what stands in the way.
#pragma once

#include <cstdint>

#include "AfxString.h"

namespace Capture {

class CFolderCheck {
 public:
  enum Problem { kFine, kMissing, kReadOnly, kFull };

  // What keeps a file from being written in the folder: kMissing when it is not a folder that
  // exists, kReadOnly when no file may be made there, kFull when less than `bytesNeeded` (at
  // least a megabyte) is left for the user on its disk.
  static Problem Check(const CString& folder, uint64_t bytesNeeded = 0);
  // The problem in words, followed on the next line by the folder (empty for kFine).
  static CString Describe(Problem problem, const CString& folder);
  // The folder of a path, without its separator ("/" for a file at the root).
  static CString FolderOf(const CString& path);
};

}  // namespace Capture
