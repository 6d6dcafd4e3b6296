#include "MediaInfo.h"

CMediaInfo::CMediaInfo(const CString& fullPath) : m_strPath(fullPath), m_strFileName(fullPath) {
  // Either separator ends the folder part.
  for (int i = fullPath.GetLength() - 1; i >= 0; --i) {
    if (fullPath[i] == u'\\' || fullPath[i] == u'/') {
      m_strFileName = fullPath.Mid(i + 1);
      break;
    }
  }
}
