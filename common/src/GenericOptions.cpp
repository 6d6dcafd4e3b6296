/*
 * Keeps general user settings in memory and mirrors them to a key under HKEY_CURRENT_USER. The
 * constructor loads them, with a default for each value that cannot be read, and Save writes them
 * back under the same names. Recent projects are held newest first and stored as one string joined
 * by semicolons. AddRecentProject changes only the list in memory, so Save must follow for the
 * change to last.
 */
#include "GenericOptions.h"

#include "DefaultFolders.h"
#include "DualRegKey.h"

namespace {

// Copies the text out and frees the buffer from QueryString. The fallback is used only when the
// read fails; a stored empty text is returned as it is.
CString ReadGenericString(CDualRegKey& key, LPCWSTR name, const CString& fallback) {
  DWORD size = 0;
  BYTE* data = key.QueryString(name, &size);
  if (!data) return fallback;
  CString text(reinterpret_cast<const WCHAR*>(data));  // QueryString's buffer always ends
  delete[] data;
  return text;
}

bool IsSeparator(WCHAR c) { return c == u'/' || c == u'\\'; }

}  // namespace

CGenericOptions::CGenericOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) {
  Load();
}

void CGenericOptions::Load() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  m_dwThemeID = key.GetDWORD(u"ThemeID", 0);
  m_dwMediaBinCapacity = key.GetDWORD(u"MediaBinCapacity", 1000);
  m_dwTimeLineZoomFactor = key.GetDWORD(u"TimeLineZoomFactor", 25);
  m_dwMediaSortType = key.GetDWORD(u"MediaSortType", 2);
  m_dwMediaSortDirection = key.GetDWORD(u"MediaSortDirection", 1);
  m_dwExportIncludeMediaBin = key.GetDWORD(u"ExportIncludeMediaBin", 1);
  m_dwOpenProjectAfterImport = key.GetDWORD(u"OpenProjectAfterImport", 1);
  m_dwShowTabpageContainer = key.GetDWORD(u"ShowTabpageContainer", 1);
  m_dwShowPropertyWnd = key.GetDWORD(u"ShowPropertyWnd", 0);
  // A percentage: the mixer multiplies by it.
  m_dwApplicationVolume = key.GetDWORD(u"ApplicationVolume", 100);
  // The value is unsigned, so only the upper end needs a limit.
  if (m_dwApplicationVolume > 100) m_dwApplicationVolume = 100;
  CString defaultOutput = GetDefaultOutputFolder();
  m_strOutputFolder = ReadGenericString(key, u"OutputFolder", defaultOutput);
  ApplyFolderRule(m_strOutputFolder, defaultOutput);

  m_recentProjects.RemoveAll();
  CString history = ReadGenericString(key, u"HistoryOpenedFiles", CString());
  int start = 0;
  while (start < history.GetLength()) {
    CString part = history.Tokenize(u";", start);
    // Tokenize sets start to -1 when only separators are left, as on the second call for "a;;".
    if (start < 0) break;
    part.Trim();
    // A part that is blank after trimming ends the list, so "a; ;b" loads only "a".
    if (part.IsEmpty()) break;
    m_recentProjects.Add(part);
  }
}

void CGenericOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"ThemeID", m_dwThemeID);
  key.SetDWORD(u"MediaBinCapacity", m_dwMediaBinCapacity);
  key.SetDWORD(u"TimeLineZoomFactor", m_dwTimeLineZoomFactor);
  key.SetDWORD(u"MediaSortType", m_dwMediaSortType);
  key.SetDWORD(u"MediaSortDirection", m_dwMediaSortDirection);
  key.SetDWORD(u"ExportIncludeMediaBin", m_dwExportIncludeMediaBin);
  key.SetDWORD(u"OpenProjectAfterImport", m_dwOpenProjectAfterImport);
  key.SetDWORD(u"ShowTabpageContainer", m_dwShowTabpageContainer);
  key.SetDWORD(u"ShowPropertyWnd", m_dwShowPropertyWnd);
  key.SetDWORD(u"ApplicationVolume", m_dwApplicationVolume);
  key.SetString(u"OutputFolder", m_strOutputFolder);
  CString history;
  for (INT_PTR i = 0; i < m_recentProjects.GetSize(); ++i) {
    if (i) history += u";";
    history += m_recentProjects[i];
  }
  key.SetString(u"HistoryOpenedFiles", history);
}

void CGenericOptions::AddRecentProject(const CString& path) {
  if (path.IsEmpty()) return;
  int cut = -1;
  for (int i = path.GetLength() - 1; i >= 0; --i) {
    if (IsSeparator(path[i])) {
      cut = i;
      break;
    }
  }
  // A path without a separator, or one that ends in a separator, has no folder and file name to
  // work with.
  if (cut < 0 || cut == path.GetLength() - 1) return;
  CString name = path.Mid(cut + 1);
  int dot = name.ReverseFind(u'.');
  if (dot < 0) return;
  // The extension keeps its dot and is lowered before the test, so "C:\a\Film.MTXPX" is accepted
  // as ".mtxpx".
  CString extension = name.Mid(dot);
  extension.MakeLower();
  if (extension != u".mtxpx" && extension != u".mtxp") return;
  // An existing entry is taken out before the length check, so reopening a listed project moves it
  // to the front without pushing another one out. The comparison is case-sensitive.
  for (INT_PTR i = 0; i < m_recentProjects.GetSize(); ++i) {
    if (m_recentProjects[i] == path) {
      m_recentProjects.RemoveAt(i);
      break;
    }
  }
  // With 10 entries the oldest leaves, and the insertion brings the count back to 10.
  if (m_recentProjects.GetSize() > 9) m_recentProjects.RemoveAt(m_recentProjects.GetSize() - 1);
  m_recentProjects.InsertAt(0, path);
}
