// CRulerUnit: the pre-drawn tick bitmap of one zoom step, one major interval wide.
#pragma once

#include "afxwin.h"

class CRulerUnit {
 public:
  CRulerUnit() = default;
  virtual ~CRulerUnit();
  CRulerUnit(const CRulerUnit&) = delete;
  CRulerUnit& operator=(const CRulerUnit&) = delete;

  int m_nWidth = 0;
  int m_nHeight = 0;
  CDC* m_pDC = nullptr;  // memory DC holding m_bitmap selected; owned
  CBitmap m_bitmap;
};
