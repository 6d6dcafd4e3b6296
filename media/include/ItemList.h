// CItemList: a plain doubly linked list of pointers {oldest, newest, count}. It does not own the
// items; its nodes are its own.
#pragma once

#include <cstdint>

class CItemList {
 public:
  struct Node {
    void* item;
    Node* older;
    Node* newer;
  };

  CItemList() = default;
  ~CItemList();
  CItemList(const CItemList&) = delete;
  CItemList& operator=(const CItemList&) = delete;

  Node* AddNewest(void* item);
  Node* AddOldest(void* item);
  // The oldest item, unlinked; null when the list is empty.
  void* RemoveOldest();
  // Unlinks and frees the node; false for a null node.
  bool Unlink(Node* node);
  // Unlinks the first node (from the oldest end) holding the item; false when there is none.
  bool Remove(void* item);
  Node* Find(void* item) const;
  // Frees every node (not the items).
  void Clear();

  Node* GetOldest() const { return m_oldest; }
  Node* GetNewest() const { return m_newest; }
  int32_t GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }

 private:
  Node* m_oldest = nullptr;
  Node* m_newest = nullptr;
  int32_t m_count = 0;
};
