// Table<T, P>: a small growable table of owned items (used as Table<char, char*> for the narrow
// string lists kept in the registry). Owned items are freed with the table's free function,
// free() by default, so they must come from malloc or _strdup.
#pragma once

#include <cstdlib>
#include <cstring>

template <class T, class P>
class Table {
 public:
  typedef void (*FreeFunction)(void*);

  Table() { Restart(); }
  virtual ~Table() {
    FreeItems();
    free(m_items);
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Ignores a null item; the table takes the item over when it owns its items.
  void Add(P item) {
    if (!item) return;
    if (m_count == m_lastIndex + 1) {
      int capacity = m_lastIndex + 1 + m_growth;
      P* grown = static_cast<P*>(calloc((size_t)capacity, sizeof(P)));
      if (!grown) {
        if (m_ownsItems) m_free(item);
        return;
      }
      if (m_count) memcpy(grown, m_items, sizeof(P) * (size_t)m_count);
      free(m_items);
      m_items = grown;
      m_lastIndex = capacity - 1;
    }
    m_items[m_count++] = item;
  }

  void RemoveAll() {
    FreeItems();
    free(m_items);
    Restart();
  }

  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_lastIndex + 1; }
  P GetAt(int index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }
  P operator[](int index) const { return GetAt(index); }
  void SetOwnsItems(bool owns) { m_ownsItems = owns ? 1 : 0; }
  bool OwnsItems() const { return m_ownsItems != 0; }

 private:
  void Restart() {
    m_items = static_cast<P*>(calloc(32, sizeof(P)));
    m_count = 0;
    m_lastIndex = m_items ? 31 : -1;
    m_growth = 64;
  }
  void FreeItems() {
    if (m_ownsItems)
      for (int i = 0; i < m_count; ++i) m_free(m_items[i]);
    m_count = 0;
  }

  P* m_items = nullptr;
  int m_count = 0;
  int m_lastIndex = -1;
  int m_ownsItems = 1;
  int m_growth = 64;
  FreeFunction m_free = free;
};
