#include "TCaption.h"

#include "TDocument.h"

CTElementHandle CTCaption::Clone() {
  auto* copy = new CTCaption(m_pParent);
  copy->SetName(m_strName);
  copy->SetBegin(m_begin);
  copy->SetEnd(m_end);
  copy->SetInternalBegin(m_internalBegin);
  copy->SetInternalEnd(m_internalEnd);
  copy->m_bVisible = m_bVisible;
  copy->m_textTime = m_textTime;
  if (CTDocument* doc = GetDocument()) copy->SetId(doc->NextElementId());
  return CTElementHandle(copy);
}
