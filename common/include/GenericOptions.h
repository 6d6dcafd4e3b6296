// CGenericOptions: general settings of the editor. Registry values (all in the store's key):
//   ThemeID DWORD 0, MediaBinCapacity DWORD 1000, TimeLineZoomFactor DWORD 25, MediaSortType DWORD 2,
//   MediaSortDirection DWORD 1, ExportIncludeMediaBin DWORD 1, OpenProjectAfterImport DWORD 1,
//   ShowTabpageContainer DWORD 1, ShowPropertyWnd DWORD 0, ApplicationVolume DWORD 100 (percent,
//   bounded to 0..100 at load), OutputFolder string (folder; documents default),
//   HistoryOpenedFiles string (recent projects joined by ";").
// Its reset does nothing.
#pragma once

#include "AfxColl.h"
#include "OptionsTemplate.h"

class CGenericOptions : public COptionsTemplate {
 public:
  explicit CGenericOptions(const CString& keyName);

  void Load() override;
  void Save() override;

  DWORD GetThemeID() const { return m_dwThemeID; }
  void SetThemeID(DWORD value) { m_dwThemeID = value; }
  DWORD GetMediaBinCapacity() const { return m_dwMediaBinCapacity; }
  void SetMediaBinCapacity(DWORD value) { m_dwMediaBinCapacity = value; }
  DWORD GetTimeLineZoomFactor() const { return m_dwTimeLineZoomFactor; }
  void SetTimeLineZoomFactor(DWORD value) { m_dwTimeLineZoomFactor = value; }
  DWORD GetMediaSortType() const { return m_dwMediaSortType; }
  void SetMediaSortType(DWORD value) { m_dwMediaSortType = value; }
  DWORD GetMediaSortDirection() const { return m_dwMediaSortDirection; }
  void SetMediaSortDirection(DWORD value) { m_dwMediaSortDirection = value; }
  DWORD GetExportIncludeMediaBin() const { return m_dwExportIncludeMediaBin; }
  void SetExportIncludeMediaBin(DWORD value) { m_dwExportIncludeMediaBin = value; }
  DWORD GetOpenProjectAfterImport() const { return m_dwOpenProjectAfterImport; }
  void SetOpenProjectAfterImport(DWORD value) { m_dwOpenProjectAfterImport = value; }
  DWORD GetShowTabpageContainer() const { return m_dwShowTabpageContainer; }
  void SetShowTabpageContainer(DWORD value) { m_dwShowTabpageContainer = value; }
  DWORD GetShowPropertyWnd() const { return m_dwShowPropertyWnd; }
  void SetShowPropertyWnd(DWORD value) { m_dwShowPropertyWnd = value; }
  DWORD GetApplicationVolume() const { return m_dwApplicationVolume; }
  void SetApplicationVolume(DWORD value) { m_dwApplicationVolume = value; }
  const CString& GetOutputFolder() const { return m_strOutputFolder; }
  void SetOutputFolder(const CString& folder) { m_strOutputFolder = folder; }

  // Most recent first; read it while holding the group's lock.
  CStringArray& GetRecentProjects() { return m_recentProjects; }
  // Accepts only ".mtxpx" and ".mtxp" paths with a folder and a file name.
  void AddRecentProject(const CString& path);

 private:
  DWORD m_dwThemeID = 0;
  DWORD m_dwMediaBinCapacity = 1000;
  DWORD m_dwTimeLineZoomFactor = 25;
  DWORD m_dwMediaSortType = 2;
  DWORD m_dwMediaSortDirection = 1;
  DWORD m_dwExportIncludeMediaBin = 1;
  DWORD m_dwOpenProjectAfterImport = 1;
  DWORD m_dwShowTabpageContainer = 1;
  DWORD m_dwShowPropertyWnd = 0;
  DWORD m_dwApplicationVolume = 100;
  CString m_strOutputFolder;
  CStringArray m_recentProjects;
};
