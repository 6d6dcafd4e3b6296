/*
 * Keeps one icon handle per item index in a hash map and owns those handles: replacing an entry,
 * clearing the map or destroying the manager destroys the icons it holds.
 */
#include "ComboboxDataManager.h"

CComboboxDataManager::CComboboxDataManager() : m_bShowIcons(0), m_map(10) { m_map.InitHashTable(17); }

CComboboxDataManager::~CComboboxDataManager() { Clear(); }

void CComboboxDataManager::SetItemData(int nIndex, HICON hIcon) {
  ITEMDATA_MX data{};
  if (m_map.Lookup(nIndex, data)) {
    // Storing the same handle again must not destroy it, since the entry goes on using it.
    if (data.icon != nullptr && data.icon != hIcon) DestroyIcon(data.icon);
    data.icon = hIcon;
    m_map[nIndex] = data;
    return;
  }
  data.reserved = 0;
  data.icon = hIcon;
  m_map[nIndex] = data;
}

BOOL CComboboxDataManager::Lookup(int nIndex, ITEMDATA_MX& data) const { return m_map.Lookup(nIndex, data); }

void CComboboxDataManager::Clear() {
  POSITION pos = m_map.GetStartPosition();
  while (pos != nullptr) {
    int key = 0;
    ITEMDATA_MX data{};
    m_map.GetNextAssoc(pos, key, data);
    if (data.icon != nullptr) DestroyIcon(data.icon);
  }
  m_map.RemoveAll();
}
