#include "TransitionItemList.h"

namespace {
CTransitionItemList* g_pTransitionItemList = nullptr;
}

CTransitionItemList* CTransitionItemList::GetInstance() {
  if (!g_pTransitionItemList) g_pTransitionItemList = new CTransitionItemList();
  return g_pTransitionItemList;
}

void CTransitionItemList::DestroyInstance() {
  delete g_pTransitionItemList;
  g_pTransitionItemList = nullptr;
}

CString CTransitionItemList::GetNameByType(int32_t) const { return CString(); }
