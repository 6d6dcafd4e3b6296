// MFC collection classes of the stand-in: CArray, CList and CMap with MFC's POSITION
// iteration, and the typed arrays and lists built on them.
//
// CMap is MFC's chained hash table: 17 buckets by default (InitHashTable changes it), a
// key's bucket is HashKey(key) modulo the table size, new entries go to the front of their
// bucket, and GetStartPosition/GetNextAssoc walk the buckets in order. The block size is
// accepted for compatibility; entries are allocated one by one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "AfxString.h"

#ifndef AFX_POSITION_DEFINED
#define AFX_POSITION_DEFINED
// An opaque type that gives POSITION a pointer type of its own. CList and CMap cast the addresses
// of their nodes and entries to it.
struct __POSITION {};
typedef __POSITION* POSITION;
#endif
// Not null, so a loop that runs while the position is set enters its body; CMap looks for the
// first entry on the first GetNextAssoc.
#define BEFORE_START_POSITION ((POSITION)-1L)

// ---- Hash keys ----------------------------------------------------------------------------
// Integers and pointers: the value shifted right by 4, in 32 bits.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
  // The reference and const are stripped first because ARG_KEY is often a const reference. The
  // shift drops the low four bits: 0x1234 hashes to 0x123, and the integers 0 to 15 all share hash
  // 0 and therefore one bucket.
  if constexpr (std::is_pointer_v<K>) {
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(key) >> 4);
  } else if constexpr (std::is_enum_v<K>) {
    // Going through the underlying type gives an enum the same hash as the integer of equal value,
    // negative ones included.
    return static_cast<UINT>(static_cast<uint64_t>(static_cast<std::underlying_type_t<K>>(key)) >> 4);
  } else {
    return static_cast<UINT>(static_cast<uint64_t>(key) >> 4);
  }
}
// For string pointers these overloads win over the template, so such keys are not hashed by the
// shifted address.
UINT HashKey(LPCWSTR key);
UINT HashKey(LPCSTR key);
// String objects hash through the pointer overloads, so a map whose KEY is a string class and
// whose ARG_KEY is a string pointer uses the same hash for both.
inline UINT HashKey(const CStringW& key) { return HashKey(key.GetString()); }
inline UINT HashKey(const CStringA& key) { return HashKey(key.GetString()); }

// ---- CArray -------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  CArray() = default;
  CArray(const CArray&) = default;
  CArray& operator=(const CArray&) = default;
  virtual ~CArray() = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  // It is -1 for an empty array, so a loop up to and including this bound does not run.
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // New elements are value-initialised (zero for plain types).
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
    if (growBy > 0) m_growBy = growBy;
    // A negative size counts as 0. Shrinking destroys the elements past the new end, and growing
    // may move the storage, which ends the validity of earlier references and GetData pointers.
    m_data.resize(static_cast<size_t>(newSize < 0 ? 0 : newSize));
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  // Keeps the capacity for reuse; FreeExtra asks for it to be given back.
  void RemoveAll() { m_data.clear(); }

  // Outside the array these throw std::out_of_range.
  const TYPE& GetAt(INT_PTR index) const { return m_data.at(Index(index)); }
  void SetAt(INT_PTR index, ARG_TYPE element) { m_data.at(Index(index)) = element; }
  TYPE& ElementAt(INT_PTR index) { return m_data.at(Index(index)); }
  const TYPE& ElementAt(INT_PTR index) const { return m_data.at(Index(index)); }
  TYPE& operator[](INT_PTR index) { return m_data.at(Index(index)); }
  const TYPE& operator[](INT_PTR index) const { return m_data.at(Index(index)); }
  TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
  const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

  void SetAtGrow(INT_PTR index, ARG_TYPE element) {
    // A negative index has to be caught here because the writes below use the unchecked operator
    // of the vector.
    if (index < 0) throw std::out_of_range("CArray::SetAtGrow");
    if (index >= GetSize()) {
      TYPE copy(element);  // element may live in this array
      // With 3 elements and index 5 the size becomes 6; elements 3 and 4 are value-initialised and
      // 5 receives the copy.
      SetSize(index + 1);
      m_data[Index(index)] = std::move(copy);
      return;
    }
    m_data[Index(index)] = element;
  }
  INT_PTR Add(ARG_TYPE element) {
    m_data.push_back(element);
    return GetSize() - 1;
  }
  INT_PTR Append(const CArray& other) {
    INT_PTR old = GetSize();
    // A vector must not insert a range of its own elements, since the iterators can become invalid
    // while it grows. Appending an array to itself therefore goes through a copy. The result is
    // the index of the first appended element.
    if (&other == this) {
      std::vector<TYPE> copy(m_data);
      m_data.insert(m_data.end(), copy.begin(), copy.end());
    } else {
      m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
    }
    return old;
  }
  void Copy(const CArray& other) {
    if (&other != this) m_data = other.m_data;
  }
  // Past the end the array first grows to `index`.
  void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
    if (index < 0 || count <= 0) {
      if (index < 0) throw std::out_of_range("CArray::InsertAt");
      return;
    }
    // The copy is taken before the array grows, because element may refer into this array and
    // growth can move it.
    TYPE copy(element);
    // With 2 elements, index 5 and count 1, the array is first filled up to 5 elements and then
    // the new one goes in at index 5, giving 6.
    if (index >= GetSize()) SetSize(index);
    m_data.insert(m_data.begin() + index, static_cast<size_t>(count), copy);
  }
  void InsertAt(INT_PTR start, const CArray* other) {
    // A null or empty source does nothing, even with a negative start, because this test comes
    // before the range check.
    if (!other || other->IsEmpty()) return;
    if (start < 0) throw std::out_of_range("CArray::InsertAt");
    // The copy allows other to be this same array.
    std::vector<TYPE> copy(other->m_data);
    if (start >= GetSize()) SetSize(start);
    m_data.insert(m_data.begin() + start, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    // A count of 0 is accepted, also at an index equal to the size, and removes nothing.
    if (index < 0 || count < 0 || index + count > GetSize()) throw std::out_of_range("CArray::RemoveAt");
    m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
  }

 private:
  // A negative index becomes the largest size_t, which no vector reaches, so at() throws for it as
  // it does past the end.
  static size_t Index(INT_PTR index) { return index < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(index); }

  std::vector<TYPE> m_data;
  INT_PTR m_growBy = 0;
};

typedef CArray<BYTE, BYTE> CByteArray;
typedef CArray<WORD, WORD> CWordArray;
typedef CArray<DWORD, DWORD> CDWordArray;
typedef CArray<UINT, UINT> CUIntArray;
typedef CArray<void*, void*> CPtrArray;
typedef CArray<CString, const CString&> CStringArray;

// ---- CList --------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
 public:
  explicit CList(INT_PTR blockSize = 10) : m_blockSize(blockSize) {}
  // The list owns its nodes through raw pointers, and a member-wise copy would delete them twice.
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  virtual ~CList() { RemoveAll(); }

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }

  TYPE& GetHead() { return Checked(m_head)->data; }
  const TYPE& GetHead() const { return Checked(m_head)->data; }
  TYPE& GetTail() { return Checked(m_tail)->data; }
  const TYPE& GetTail() const { return Checked(m_tail)->data; }
  TYPE RemoveHead() {
    Node* node = Checked(m_head);
    // The value has to be moved out before Unlink, which deletes the node.
    TYPE value = std::move(node->data);
    Unlink(node);
    return value;
  }
  TYPE RemoveTail() {
    Node* node = Checked(m_tail);
    TYPE value = std::move(node->data);
    Unlink(node);
    return value;
  }
  POSITION AddHead(ARG_TYPE element) { return InsertNode(nullptr, m_head, element); }
  POSITION AddTail(ARG_TYPE element) { return InsertNode(m_tail, nullptr, element); }
  void AddHead(CList* other) {
    // Walking the other list from its tail keeps its order: adding {1, 2} in front of {3} puts in
    // 2, then 1, and gives {1, 2, 3}.
    for (POSITION pos = other->GetTailPosition(); pos;) AddHead(other->GetPrev(pos));
  }
  void AddTail(CList* other) {
    for (POSITION pos = other->GetHeadPosition(); pos;) AddTail(other->GetNext(pos));
  }
  void RemoveAll() {
    while (m_head) Unlink(m_head);
  }

  // A position is the address of a node. It stays valid while other elements come and go, and ends
  // when its own element is removed.
  POSITION GetHeadPosition() const { return ToPos(m_head); }
  POSITION GetTailPosition() const { return ToPos(m_tail); }
  TYPE& GetNext(POSITION& pos) {
    Node* node = Checked(FromPos(pos));
    // The position moves on before the element is returned and becomes null after the last one.
    // The returned element can thus be removed through a saved copy of the old position while the
    // walk continues.
    pos = ToPos(node->next);
    return node->data;
  }
  const TYPE& GetNext(POSITION& pos) const {
    Node* node = Checked(FromPos(pos));
    pos = ToPos(node->next);
    return node->data;
  }
  TYPE& GetPrev(POSITION& pos) {
    Node* node = Checked(FromPos(pos));
    pos = ToPos(node->prev);
    return node->data;
  }
  const TYPE& GetPrev(POSITION& pos) const {
    Node* node = Checked(FromPos(pos));
    pos = ToPos(node->prev);
    return node->data;
  }
  TYPE& GetAt(POSITION pos) { return Checked(FromPos(pos))->data; }
  const TYPE& GetAt(POSITION pos) const { return Checked(FromPos(pos))->data; }
  void SetAt(POSITION pos, ARG_TYPE element) { Checked(FromPos(pos))->data = element; }
  void RemoveAt(POSITION pos) { Unlink(Checked(FromPos(pos))); }
  POSITION InsertBefore(POSITION pos, ARG_TYPE element) {
    // Without a position the element goes to the head; InsertAfter puts it at the tail instead.
    if (!pos) return AddHead(element);
    Node* node = FromPos(pos);
    return InsertNode(node->prev, node, element);
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE element) {
    if (!pos) return AddTail(element);
    Node* node = FromPos(pos);
    return InsertNode(node, node->next, element);
  }
  // Searches after startAfter (from the head when null); null when not found.
  POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
    // The start element itself is skipped, so passing each result back in visits equal elements
    // one after another.
    Node* node = startAfter ? FromPos(startAfter)->next : m_head;
    for (; node; node = node->next)
      if (node->data == value) return ToPos(node);
    return nullptr;
  }
  // Counts along the links from the head, so the cost grows with the index. An index outside the
  // list gives null and does not throw.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= m_count) return nullptr;
    Node* node = m_head;
    while (index--) node = node->next;
    return ToPos(node);
  }

 private:
  struct Node {
    Node* next;
    Node* prev;
    TYPE data;
  };
  static POSITION ToPos(Node* node) { return reinterpret_cast<POSITION>(node); }
  static Node* FromPos(POSITION pos) { return reinterpret_cast<Node*>(pos); }
  // Turns a null node into an exception, which covers access to an empty list and a null position.
  // It cannot detect the position of a removed node.
  static Node* Checked(Node* node) {
    if (!node) throw std::out_of_range("CList: no element");
    return node;
  }
  POSITION InsertNode(Node* prev, Node* next, ARG_TYPE element) {
    // The node is built completely before any link changes, so an exception from copying the
    // element leaves the list as it was. A null prev makes it the new head and a null next the new
    // tail; in an empty list it becomes both.
    Node* node = new Node{next, prev, TYPE(element)};
    (prev ? prev->next : m_head) = node;
    (next ? next->prev : m_tail) = node;
    ++m_count;
    return ToPos(node);
  }
  // Joins the two neighbours, or moves m_head or m_tail when the node was at an end, then deletes
  // it. The node must belong to this list.
  void Unlink(Node* node) {
    (node->prev ? node->prev->next : m_head) = node->next;
    (node->next ? node->next->prev : m_tail) = node->prev;
    --m_count;
    delete node;
  }

  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  INT_PTR m_count = 0;
  INT_PTR m_blockSize;
};

typedef CList<void*, void*> CPtrList;
typedef CList<CString, const CString&> CStringList;

// ---- CMap ---------------------------------------------------------------------------------
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
 public:
  explicit CMap(INT_PTR blockSize = 10) : m_blockSize(blockSize) {}
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;
  virtual ~CMap() { RemoveAll(); }

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }
  UINT GetHashTableSize() const { return m_hashTableSize; }

  // Sets the bucket count; entries already present are moved to their new buckets.
  void InitHashTable(UINT hashSize, BOOL allocNow = TRUE) {
    if (hashSize == 0) hashSize = 17;
    std::vector<Assoc*> old;
    old.swap(m_table);
    m_hashTableSize = hashSize;
    // Without allocNow an unused table stays empty until the first insertion through operator[]
    // creates it.
    if (allocNow || !old.empty()) m_table.assign(hashSize, nullptr);
    for (Assoc* chain : old) {
      while (chain) {
        Assoc* next = chain->next;
        // The stored hash saves hashing the key again: hash 20 moves from bucket 3 of 17 to bucket
        // 20 of 31. Entries are relinked, not copied, so references to values stay valid, but the
        // iteration order can change.
        UINT bucket = chain->hash % m_hashTableSize;
        chain->next = m_table[bucket];
        m_table[bucket] = chain;
        chain = next;
      }
    }
  }

  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    // On a miss the caller's value is left untouched.
    const Assoc* assoc = Find(key);
    if (!assoc) return FALSE;
    value = assoc->value;
    return TRUE;
  }
  VALUE& operator[](ARG_KEY key) {
    // A missing key is added with a default value, so merely reading through this operator can
    // enlarge the map; Lookup does not.
    if (Assoc* assoc = Find(key)) return assoc->value;
    // The table has to exist before a bucket is indexed. It is empty in a new map and after
    // RemoveAll.
    if (m_table.empty()) InitHashTable(m_hashTableSize);
    const UINT hash = HashKey(key);
    Assoc* assoc = new Assoc{m_table[hash % m_hashTableSize], hash, KEY(key), VALUE()};
    m_table[hash % m_hashTableSize] = assoc;
    ++m_count;
    return assoc->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
  BOOL RemoveKey(ARG_KEY key) {
    if (m_table.empty()) return FALSE;
    const UINT hash = HashKey(key);
    // link addresses the pointer that leads to the current entry, either the bucket's head or the
    // previous entry's next. Removing the first entry therefore needs no separate case.
    for (Assoc** link = &m_table[hash % m_hashTableSize]; *link; link = &(*link)->next) {
      if ((*link)->hash == hash && (*link)->key == key) {
        Assoc* gone = *link;
        *link = gone->next;
        delete gone;
        --m_count;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    for (Assoc*& chain : m_table) {
      while (chain) {
        Assoc* next = chain->next;
        delete chain;
        chain = next;
      }
    }
    // The buckets go too, but m_hashTableSize remains, so the next insertion builds a table of the
    // same size.
    m_table.clear();
    m_count = 0;
  }

  POSITION GetStartPosition() const { return m_count == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    // The start marker is resolved to the first filled bucket here; any other position is the
    // address of the entry to return.
    const Assoc* assoc = pos == BEFORE_START_POSITION ? FirstFrom(0) : reinterpret_cast<const Assoc*>(pos);
    if (!assoc) throw std::out_of_range("CMap::GetNextAssoc");
    key = assoc->key;
    value = assoc->value;
    // After the end of a chain the search goes on in the following bucket; from bucket 16 of 17 it
    // finds nothing and pos becomes null. As the successor is fixed now, the entry just returned
    // may be removed before the next call, but the one pos refers to must stay.
    const Assoc* next = assoc->next ? assoc->next : FirstFrom(assoc->hash % m_hashTableSize + 1);
    pos = reinterpret_cast<POSITION>(const_cast<Assoc*>(next));
  }

 private:
  struct Assoc {
    Assoc* next;
    // The full hash, before the modulo. It rejects most unequal keys cheaply, and gives the bucket
    // again for rehashing and iteration.
    UINT hash;
    KEY key;
    VALUE value;
  };
  Assoc* Find(ARG_KEY key) const {
    if (m_table.empty()) return nullptr;
    const UINT hash = HashKey(key);
    for (Assoc* assoc = m_table[hash % m_hashTableSize]; assoc; assoc = assoc->next)
      if (assoc->hash == hash && assoc->key == key) return assoc;
    return nullptr;
  }
  // A bucket number past the end is allowed and gives null, which is how an iteration ends.
  const Assoc* FirstFrom(UINT bucket) const {
    for (; bucket < m_table.size(); ++bucket)
      if (m_table[bucket]) return m_table[bucket];
    return nullptr;
  }

  // The heads of the chains; the map owns every entry reachable from them.
  std::vector<Assoc*> m_table;
  UINT m_hashTableSize = 17;
  INT_PTR m_count = 0;
  INT_PTR m_blockSize;
};
