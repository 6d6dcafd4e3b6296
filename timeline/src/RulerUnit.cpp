/*
 * Releases the GDI resources of one cached ruler tile.
 */
#include "RulerUnit.h"

CRulerUnit::~CRulerUnit() {
  m_bitmap.DeleteObject();
  if (m_pDC) {
    m_pDC->DeleteDC();
    delete m_pDC;
  }
}
