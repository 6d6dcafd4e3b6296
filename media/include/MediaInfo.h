// CMediaInfo: the abstract base of a media-bin item, one media file of the project: identity,
// what the file system says of it, what the engine says (set by the kinds), the validation state,
// selection and hover flags, the rectangles of the two bin views, the "mediabin" JSON form and the
// drawing helpers the kinds compose their cells from.
#pragma once

#include <json/json.h>

#include <atomic>
#include <cstdint>

#include "AfxFile.h"
#include "DragDropRender.h"
#include "afx.h"
#include "windows.h"

struct SKINIMAGE;
class CFont;

// (context, text, integer percentage); supplied by the project loader.
typedef void (*MediaLoadProgressCallback)(void* context, LPCWSTR text, int percent);

class CMediaInfo : public IDragDropRender {
 public:
  enum MediaType { TypeNone = 0, TypeVideo = 1, TypeAudio = 2, TypeImage = 3 };
  enum State {
    StateNew = 0,
    StateMissing = 1,
    StateUnreadable = 2,
    StateValidating = 3,
    StateUnsupported = 4,
    StateReady = 5
  };

  explicit CMediaInfo(const CString& fullPath);
  virtual ~CMediaInfo();
  CMediaInfo(const CMediaInfo&) = delete;
  CMediaInfo& operator=(const CMediaInfo&) = delete;

  // Base part: true when the file could be opened (see the kinds for the engine part).
  virtual bool Probe();
  // Base part: the kinds call it first and go on only when it returns true.
  virtual bool Validate(int refresh);
  // The kinds draw and describe themselves; the base gives no picture and the failure texts.
  void RenderDragImage(HDC dc, int viewFlag, int itemCount) override;
  virtual HBITMAP GetThumbnail() { return nullptr; }
  virtual CString GetInfoText();
  virtual double GetDuration() { return m_dDuration; }
  virtual int32_t GetWidth() { return m_nWidth; }
  virtual int32_t GetHeight() { return m_nHeight; }
  virtual int32_t GetThumbnailWidth() { return 0; }
  virtual int32_t GetThumbnailHeight() { return 0; }
  virtual void DrawThumbnailItem(HDC dc, int scrollPos);
  virtual void DrawListItem(HDC dc, int scrollPos);
  virtual void SaveJson(Json::Value& object, int exportFlag);
  // Reads the stored values (conversion errors propagate) and validates the file again.
  virtual void LoadJson(const Json::Value& object, MediaLoadProgressCallback progress, void* context,
                        const CString& projectPath, int position);

  int32_t GetMediaId() const { return m_nMediaId; }
  void SetMediaId(int32_t id) { m_nMediaId = id; }
  int32_t GetState() const { return m_nState; }
  void SetState(int32_t state) { m_nState = state; }
  bool IsReady() const { return m_nState == StateReady; }
  int32_t GetType() const { return m_nMediaType; }
  int32_t GetPriorityFlag() const { return m_nPriority; }
  void SetPriorityFlag(int32_t flag) { m_nPriority = flag; }
  int32_t GetCheckedFlag() const { return m_nChecked; }
  void SetCheckedFlag(int32_t flag) { m_nChecked = flag; }
  int32_t GetSelected() const { return m_nSelected; }
  void SetSelected(int32_t flag) { m_nSelected = flag; }
  int32_t GetHovered() const { return m_nHovered; }
  void SetHovered(int32_t flag) { m_nHovered = flag; }

  CString GetFilePath() const { return m_strFullPath; }
  CString GetFileName() const { return m_strFileName; }
  // The name an exported project gives the file: its own, unless the export set another one.
  CString GetExportName() const { return m_strExportName.IsEmpty() ? m_strFileName : m_strExportName; }
  void SetExportName(const CString& name) { m_strExportName = name; }
  CString GetExtension() const { return m_strExtension; }
  uint64_t GetFileSize() const { return m_nFileSize; }
  int64_t GetModificationTime() const { return m_nModificationTime; }
  CString GetModificationTimeText() const;
  bool FileExists() const;
  bool IsFileOpen() const { return m_file.m_hFile != CFile::hFileNull; }
  void CloseFile();

  // Frames at 30 per second: 30 x whole seconds + trunc(fraction x 30). A duration that is not a
  // number or does not fit counts as 0 or the largest that fits.
  static int32_t DurationToFrames(double seconds);
  // The duration as a time code at rate 30 {whole seconds, trunc(fraction x 30)}, bounded alike.
  static void DurationToTime(double seconds, int32_t& wholeSeconds, int32_t& frame);
  // Local time, "%Y-%m-%d %H:%M:%S".
  static CString FormatLocalTime(int64_t seconds);

  bool HitTestList(POINT point) const { return PtInRect(&m_rcListRow, point) != FALSE; }
  bool HitTestThumbnail(POINT point) const { return PtInRect(&m_rcThumbItem, point) != FALSE; }
  RECT GetListRow() const { return m_rcListRow; }
  RECT GetThumbnailItemRect() const { return m_rcThumbItem; }
  RECT GetScrolledListRow() const { return m_rcScrolledListRow; }
  RECT GetScrolledItemFrame() const { return m_rcScrolledItemFrame; }
  RECT GetThumbnailCell() const { return m_rcThumbCell; }
  RECT GetPictureArea() const { return m_rcPicture; }
  RECT GetThumbnailIconRect() const { return m_rcThumbIcon; }
  RECT GetThumbnailNameRect() const { return m_rcThumbName; }
  RECT GetListIconRect() const { return m_rcListIcon; }
  RECT GetListNameRect() const { return m_rcListName; }
  void SetThumbnailCell(const RECT& r) { m_rcThumbCell = r; }
  void SetThumbnailItemRect(const RECT& r) { m_rcThumbItem = r; }
  void SetPictureArea(const RECT& r) { m_rcPicture = r; }
  void SetThumbnailIconRect(const RECT& r) { m_rcThumbIcon = r; }
  void SetThumbnailNameRect(const RECT& r) { m_rcThumbName = r; }
  void SetScrolledItemFrame(const RECT& r) { m_rcScrolledItemFrame = r; }
  void SetListRow(const RECT& r) { m_rcListRow = r; }
  void SetListRowBackground(const RECT& r) { m_rcListRowBk = r; }
  void SetListIconRect(const RECT& r) { m_rcListIcon = r; }
  void SetListNameRect(const RECT& r) { m_rcListName = r; }
  void SetScrolledListRow(const RECT& r) { m_rcScrolledListRow = r; }

  // Drawing helpers; each shifts its rectangle up by the scroll position.
  void DrawThumbnailBackground(HDC dc, int scrollPos);
  void DrawMissingOverlay(HDC dc, int scrollPos);
  // For a drag image the picture area is moved to the origin and shifted by offset both ways.
  void DrawUnreadablePicture(HDC dc, int dragImage, int offset);
  void DrawThumbnailIcon(HDC dc, int scrollPos, const SKINIMAGE* icon);
  void DrawListIcon(HDC dc, int scrollPos, const SKINIMAGE* icon);
  // The first state of a skin image (a strip of states) with its per-pixel alpha.
  static void DrawSkinImage(HDC dc, const SKINIMAGE* image, int x, int y);
  void DrawThumbnailName(HDC dc, int scrollPos);
  void DrawThumbnailFrame(HDC dc, int scrollPos);
  void DrawListBackground(HDC dc, int scrollPos);
  void DrawListHighlight(HDC dc, int scrollPos);
  void DrawListName(HDC dc, int scrollPos);
  // Badge width for a count (0 below 2): 27 scaled pixels above 999, else 20.
  static int GetCountBadgeWidth(int count);
  void DrawCountBadge(HDC dc, const RECT& rect, int count);

 protected:
  // Paints the kind's own picture (state 5) in the picture area moved by the offset.
  typedef void (*PictureFunction)(CMediaInfo* item, HDC dc, POINT offset);
  // The kinds' common drawing order of the thumbnail and list cells.
  void ComposeThumbnailItem(HDC dc, int scrollPos, PictureFunction drawPicture, const SKINIMAGE* icon);
  void ComposeListItem(HDC dc, int scrollPos, const SKINIMAGE* icon);
  // Shared drag image: the cell or row moved to the origin with the name and the count badge.
  void ComposeDragImage(HDC dc, int viewFlag, int itemCount, int framePen, PictureFunction drawPicture,
                        const SKINIMAGE* icon);

  int32_t m_nMediaId = -1;
  CString m_strFullPath;
  CString m_strFileName;
  CString m_strExportName;  // empty: the file's name
  CString m_strExtension;
  CFile m_file;
  HBITMAP m_hThumbnail = nullptr;
  bool m_bThumbnailOwned = true;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  double m_dDuration = 0;
  int32_t m_nPriority = 0;
  int32_t m_nMediaType = TypeNone;
  uint64_t m_nFileSize = 0;
  int64_t m_nModificationTime = 0;
  // State and checked flag are written by the validating thread and read by the UI thread.
  std::atomic<int32_t> m_nState{StateNew};
  std::atomic<int32_t> m_nChecked{0};
  int32_t m_nSelected = 0;
  int32_t m_nHovered = 0;
  RECT m_rcThumbCell{};
  RECT m_rcThumbItem{};
  RECT m_rcPicture{};
  RECT m_rcThumbIcon{};
  RECT m_rcThumbName{};
  RECT m_rcScrolledItemFrame{};
  RECT m_rcListRow{};
  RECT m_rcListRowBk{};
  RECT m_rcListIcon{};
  RECT m_rcListName{};
  RECT m_rcScrolledListRow{};
};
