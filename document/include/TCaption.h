// CTCaption: a caption clip (type "CAPTION"). Only its element answers and the visibility and
// active marks the document sets so far; the caption text and its painting come with captions.
#pragma once

#include "TElement.h"

class CTCaption : public CTElement {
 public:
  explicit CTCaption(CTElement* parent) : CTElement(parent) { SetTypeName(u"CAPTION"); }

  void Draw(CDC*, const RECT&) override {}
  CTElementHandle Clone() override;
  int32_t HasEditableDuration() const override { return 1; }

  void SetVisible(bool visible) { m_bVisible = visible; }
  bool IsVisible() const { return m_bVisible; }
  void SetTextTime(const CTimeStamp& time) { m_textTime = time; }
  CTimeStamp GetTextTime() const { return m_textTime; }
  bool IsActive() const { return m_bActive; }
  void SetActive(bool active) { m_bActive = active; }
  void ClearActive() { m_bActive = false; }

 private:
  bool m_bVisible = true;
  bool m_bActive = false;
  CTimeStamp m_textTime;
};
