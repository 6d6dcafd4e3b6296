// CTransitionItem: one transition type of the transition library: its name, type id, cell in the
// pane and an animated preview rendered on the CPU between two sample pictures. The thirteen
// types derive from it and add no fields.
#pragma once

#include "CountingSemaphore.h"
#include "DibHandle.h"
#include "DragDropRender.h"
#include "afx.h"
#include "windows.h"

class CFont;

class CTransitionItem : public IDragDropRender {
 public:
  enum Type {
    TypeSlideLeft = 0,
    TypeSlideRight,
    TypeBarn,
    TypeInsert,
    TypeDepositUp,
    TypeBlinds,
    TypeCheckerboard,
    TypeSkew,
    TypeFold,
    TypeRoundZoom,
    TypeFade,
    TypeZigZag,
    TypePixelate,
    TypeCount
  };

  CTransitionItem();
  // Virtual: the list deletes the types through the base.
  virtual ~CTransitionItem();
  CTransitionItem(const CTransitionItem&) = delete;
  CTransitionItem& operator=(const CTransitionItem&) = delete;

  void RenderDragImage(HDC dc, int viewFlag, int itemCount) override;
  // The frame at t milliseconds, 0 < t < duration; empty when the pictures are missing.
  virtual CDIBHandle RenderPreview(double t) = 0;
  virtual void Draw(HDC dc);

  // Returns whether both pictures have one size.
  bool SetImages(const CDIBHandle& from, const CDIBHandle& to, const CDIBHandle& still, double duration);
  void SetProgress(double t);

  const CString& GetName() const { return m_strName; }
  int32_t GetType() const { return m_nType; }
  double GetDuration() const { return m_dDuration; }
  CDIBHandle GetCurrentFrame();
  const CDIBHandle& GetStillImage() const { return m_still; }
  RECT GetItemRect() const { return m_rcItem; }
  RECT GetThumbnailRect() const { return m_rcThumbnail; }
  RECT GetTextRect() const { return m_rcText; }
  void SetRects(const RECT& item, const RECT& thumbnail, const RECT& text);
  int32_t IsSelected() const { return m_nSelected; }
  void SetSelected(int32_t selected) { m_nSelected = selected; }

 protected:
  void SetTypeAndName(int32_t type, LPCWSTR key, LPCWSTR defaultName);

  CString m_strName;
  CDIBHandle m_from;
  CDIBHandle m_to;
  CDIBHandle m_current;
  CDIBHandle m_still;
  RECT m_rcItem{};
  RECT m_rcThumbnail{};
  RECT m_rcText{};
  int32_t m_nSelected = 0;
  double m_dDuration = 1500.0;
  int32_t m_nType = 0;
  CCountingSemaphore m_lock;
};

#define ORVANE_DECLARE_TRANSITION(ClassName)        \
  class ClassName : public CTransitionItem {        \
   public:                                          \
    ClassName();                                    \
    CDIBHandle RenderPreview(double t) override;    \
  };

ORVANE_DECLARE_TRANSITION(CTransitionSlideLeft)
ORVANE_DECLARE_TRANSITION(CTransitionSlideRight)
ORVANE_DECLARE_TRANSITION(CTransitionBarn)
ORVANE_DECLARE_TRANSITION(CTransitionInsert)
ORVANE_DECLARE_TRANSITION(CTransitionDepositUp)
ORVANE_DECLARE_TRANSITION(CTransitionBlinds)
ORVANE_DECLARE_TRANSITION(CTransitionCheckerboard)
ORVANE_DECLARE_TRANSITION(CTransitionSkew)
ORVANE_DECLARE_TRANSITION(CTransitionFold)
ORVANE_DECLARE_TRANSITION(CTransitionRoundZoom)
ORVANE_DECLARE_TRANSITION(CTransitionFade)
ORVANE_DECLARE_TRANSITION(CTransitionZigZag)
ORVANE_DECLARE_TRANSITION(CTransitionPixelate)

#undef ORVANE_DECLARE_TRANSITION
