// CTCaption: a caption clip (type "CAPTION"). It owns its caption text (CCaptionInfo) and carries
// the visibility and text time the document's visibility pass computes and the active mark of the
// caption the caption editor shows. A caption gives the engine no cell: the canvas draws it.
// A new caption is selected and active; a copy is a fresh caption with the source's times and
// text, placed where the source is.
#pragma once

#include <json/json.h>

#include <memory>

#include "CaptionInfo.h"
#include "TElement.h"

class CTCaption : public CTElement {
 public:
  explicit CTCaption(CTElement* parent);
  ~CTCaption() override;

  // Body, text, hover frame and selection (TMediaPaint.cpp).
  void Draw(CDC* dc, const RECT& area) override;
  void DrawBody(CDC* dc, const RECT& area) override;
  void DrawLabel(CDC* dc, const RECT& area) override;
  CTElementHandle Clone() override;
  void FillEngineCell(QELVE::QELVECell*) override {}
  void MoveTo(const CTimeStamp& time) override;
  void SetEnabled(int32_t enabled) override;
  void SetLocked(int32_t locked) override;
  // Stored as given: the caption library selects captions whatever their state.
  void SetSelected(int32_t selected) override { m_bSelected = selected; }
  int32_t HasEditableDuration() const override { return 1; }
  int32_t GetMediaId() const override { return -1; }

  // Range operations; the caption itself is never changed by them.
  CTElementHandle CloneRange(int32_t whole, const CTimeStamp& from, const CTimeStamp& to);
  void CutRangeRipple(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to);
  void CutRange(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to, int32_t ripple);

  CString GetDisplayTypeName() const;
  CString GetToolTipText() const override;
  // The project file's "attributes" object {"text", "textAttribute"}, written after the element's
  // own keys; reading replaces the text and leaves the caption deselected and not active.
  void WriteCaptionJson(Json::Value& object) const;
  void ReadCaptionJson(const Json::Value& object);
  // The element keys, then "attributes" (TCaptionJson.cpp).
  void SaveJson(Json::Value& object, int32_t isZip) const override;
  void LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) override;

  CCaptionInfo* GetCaptionInfo() const { return m_pCaptionInfo.get(); }
  // The same text model, counted: the canvas's caption layer keeps it this way, so a text read
  // from the project replacing it never leaves the layer pointing at a freed one.
  std::shared_ptr<CCaptionInfo> GetSharedCaptionInfo() const { return m_pCaptionInfo; }
  // Undo and redo of a text edit: the text comes back, the caption stays where it is.
  void SetCaptionInfo(const CCaptionInfo& info);
  // "Clear Caption Text": deletes every character as one undoable text edit; nothing when the
  // caption has no characters.
  void ClearText();
  // The paragraphs joined without separators.
  CString GetText() const;

  void SetVisible(bool visible) { m_bVisible = visible; }
  bool IsVisible() const { return m_bVisible; }
  void SetTextTime(const CTimeStamp& time) { m_textTime = time; }
  CTimeStamp GetTextTime() const { return m_textTime; }
  bool IsActive() const { return m_bActive; }
  // Only an enabled caption becomes active.
  void SetActive(bool active) { m_bActive = active && m_bEnabled; }
  void ClearActive() { m_bActive = false; }
  RECT GetTimeRect() const { return m_rcTime; }
  void SetTimeRect(const RECT& rect) { m_rcTime = rect; }
  RECT GetTextRect() const { return m_rcText; }
  void SetTextRect(const RECT& rect) { m_rcText = rect; }
  void SetListScrollOffset(int32_t offset) { m_nListScroll = offset; }
  // Paints the caption's caption-library entry (time label and card, moved up by the list's
  // scroll offset; TCaptionEntry.cpp).
  void DrawContent(CDC* dc);

 private:
  std::shared_ptr<CCaptionInfo> m_pCaptionInfo;
  bool m_bActive = true;
  bool m_bVisible = true;
  CTimeStamp m_textTime;
  RECT m_rcTime{0, 0, 0, 0};
  RECT m_rcText{0, 0, 0, 0};
  int32_t m_nListScroll = 0;
};
