/*
 * Keeps untyped item pointers in a doubly linked list that runs from oldest to newest. The list
 * owns its nodes but not the items: Clear and the destructor drop the pointers, so the code that
 * allocated the items has to delete them.
 */
#include "ItemList.h"

CItemList::~CItemList() { Clear(); }

CItemList::Node* CItemList::AddNewest(void* item) {
  Node* node = new Node{item, m_newest, nullptr};
  if (m_newest != nullptr)
    m_newest->newer = node;
  else
    m_oldest = node;
  m_newest = node;
  ++m_count;
  return node;
}

CItemList::Node* CItemList::AddOldest(void* item) {
  Node* node = new Node{item, nullptr, m_oldest};
  if (m_oldest != nullptr)
    m_oldest->older = node;
  else
    m_newest = node;
  m_oldest = node;
  ++m_count;
  return node;
}

void* CItemList::RemoveOldest() {
  if (m_oldest == nullptr)
    return nullptr;
  void* item = m_oldest->item;
  Unlink(m_oldest);
  return item;
}

// The node must belong to this list. Where a neighbour is missing, the matching end pointer moves
// instead. The node is deleted here, so a loop has to read its newer link before the call.
bool CItemList::Unlink(Node* node) {
  if (node == nullptr)
    return false;
  if (node->older != nullptr)
    node->older->newer = node->newer;
  else
    m_oldest = node->newer;
  if (node->newer != nullptr)
    node->newer->older = node->older;
  else
    m_newest = node->older;
  delete node;
  --m_count;
  return true;
}

CItemList::Node* CItemList::Find(void* item) const {
  for (Node* node = m_oldest; node != nullptr; node = node->newer)
    if (node->item == item)
      return node;
  return nullptr;
}

bool CItemList::Remove(void* item) { return Unlink(Find(item)); }

void CItemList::Clear() {
  while (m_oldest != nullptr)
    Unlink(m_oldest);
}
