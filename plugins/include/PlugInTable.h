// STable: the plug-in manager's pointer table kept in plug-in order. Insertion moves the new item
// towards the front while it orders strictly before its predecessor, so equal items keep their
// insertion order. An owning table deletes its items.
#pragma once

#include <vector>

template <class T, class P>
class STable {
 public:
  explicit STable(bool owns = false) : m_owns(owns) { m_items.reserve(32); }
  ~STable() { RemoveAll(); }
  STable(const STable&) = delete;
  STable& operator=(const STable&) = delete;

  // Appends at the end (a null item is ignored).
  void Add(P item) {
    if (item) m_items.push_back(item);
  }
  int InsertSorted(P item) {
    if (!item) return -1;
    m_items.push_back(item);
    size_t at = m_items.size() - 1;
    while (at > 0 && T::CompareOrder(m_items[at], m_items[at - 1])) {
      std::swap(m_items[at], m_items[at - 1]);
      --at;
    }
    return int(at);
  }
  void RemoveAll() {
    if (m_owns)
      for (P item : m_items) delete item;
    m_items.clear();
    m_items.shrink_to_fit();
    m_items.reserve(32);
  }
  int GetCount() const { return int(m_items.size()); }
  P GetAt(int index) const { return index >= 0 && index < GetCount() ? m_items[size_t(index)] : nullptr; }
  P operator[](int index) const { return GetAt(index); }

 private:
  std::vector<P> m_items;
  bool m_owns;
};
