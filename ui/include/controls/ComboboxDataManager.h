// CComboboxDataManager: the per-box store of item icons of CMXComboBox, keyed by item index.
// The store owns the icons: replacing an entry's icon, Clear and the destructor destroy them.
#pragma once

#include "afx.h"

// One entry: 16 bytes (reserved, 4 bytes of alignment, the icon).
struct ITEMDATA_MX {
  int reserved;  // always 0
  HICON icon;
};
static_assert(sizeof(void*) != 8 || sizeof(ITEMDATA_MX) == 16, "ITEMDATA_MX is 16 bytes");

class CComboboxDataManager {
 public:
  CComboboxDataManager();
  virtual ~CComboboxDataManager();
  CComboboxDataManager(const CComboboxDataManager&) = delete;
  CComboboxDataManager& operator=(const CComboboxDataManager&) = delete;

  // Replaces the icon of an existing entry (destroying the old one, keeping its reserved field)
  // or adds {0, icon}.
  void SetItemData(int nIndex, HICON hIcon);
  // The entry of an item, FALSE when it has none.
  BOOL Lookup(int nIndex, ITEMDATA_MX& data) const;
  // Destroys every non-null icon, then empties the map.
  void Clear();

  int m_bShowIcons;  // items are drawn with their icon, the text moved right
  CMap<int, int, ITEMDATA_MX, ITEMDATA_MX> m_map;
};
