/*
 * Exercises the MFC-style containers: arrays that grow on demand, lists walked by POSITION, and
 * hash maps with a defined iteration order. Each test changes one container step by step, so an
 * expected value depends on the steps before it. Bad indexes and removal from an empty list are
 * expected to throw std::out_of_range.
 */
#include <gtest/gtest.h>

#include <vector>

#include <afx.h>

TEST(CArray, GrowInsertRemove) {
  CArray<int, int> a;
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.Add(5), 0);
  EXPECT_EQ(a.Add(6), 1);
  a.SetSize(4);
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a[3], 0);  // new elements are zero
  // Two copies of 9 go in at index 1, turning {5, 6, 0, 0} into {5, 9, 9, 6, 0, 0}.
  a.InsertAt(1, 9, 2);
  EXPECT_EQ(a.GetCount(), 6);
  EXPECT_EQ(a[1], 9);
  EXPECT_EQ(a[3], 6);
  a.InsertAt(8, 7);  // past the end: grows first
  EXPECT_EQ(a.GetSize(), 9);
  EXPECT_EQ(a[8], 7);
  EXPECT_EQ(a[7], 0);
  a.RemoveAt(0, 3);
  EXPECT_EQ(a.GetAt(0), 6);
  // Six elements remain here, so ten from index 5 run past the end.
  EXPECT_THROW(a.RemoveAt(5, 10), std::out_of_range);
  EXPECT_THROW(a.GetAt(-1), std::out_of_range);
  a.SetAt(0, 1);
  a.ElementAt(1) = 2;
  EXPECT_EQ(a.GetData()[1], 2);
  a.SetAtGrow(10, 3);
  EXPECT_EQ(a.GetUpperBound(), 10);

  CArray<int, int> b;
  b.Copy(a);
  // Append returns the index of the first element added, which is the old size.
  EXPECT_EQ(b.Append(a), a.GetSize());
  EXPECT_EQ(b.GetSize(), 2 * a.GetSize());
  // Source and target are the same array, so the 22 elements must be read correctly while the
  // storage grows to 44.
  b.Append(b);
  EXPECT_EQ(b.GetSize(), 4 * a.GetSize());
  b.RemoveAll();
  EXPECT_TRUE(b.IsEmpty());

  CStringArray names;
  names.Add(CString(u"a"));
  names.Add(u"b");
  // The value is an element of the array that is growing, so it has to survive the move. Index 2
  // is filled with an empty string.
  names.SetAtGrow(3, names[0]);
  EXPECT_EQ(names[3], u"a");
  EXPECT_TRUE(names[2].IsEmpty());
}

TEST(CList, PositionIteration) {
  CList<int, int> list;
  list.AddTail(2);
  list.AddTail(3);
  POSITION head = list.AddHead(1);
  EXPECT_EQ(list.GetCount(), 3);
  POSITION three = list.Find(3);
  ASSERT_NE(three, nullptr);
  list.InsertBefore(three, 25);
  list.InsertAfter(head, 15);
  std::vector<int> forward;
  // GetNext returns the current element and moves pos on; pos becomes null after the last one,
  // which ends the loop.
  for (POSITION pos = list.GetHeadPosition(); pos;) forward.push_back(list.GetNext(pos));
  EXPECT_EQ(forward, (std::vector<int>{1, 15, 2, 25, 3}));
  std::vector<int> backward;
  for (POSITION pos = list.GetTailPosition(); pos;) backward.push_back(list.GetPrev(pos));
  EXPECT_EQ(backward, (std::vector<int>{3, 25, 2, 15, 1}));
  EXPECT_EQ(list.Find(99), nullptr);
  EXPECT_EQ(list.Find(1, head), nullptr);  // searches after the start
  list.RemoveAt(list.Find(2));
  // Removing 2 leaves 1, 15, 25, 3, so index 2 is 25.
  EXPECT_EQ(list.GetAt(list.FindIndex(2)), 25);
  EXPECT_EQ(list.RemoveHead(), 1);
  EXPECT_EQ(list.RemoveTail(), 3);
  EXPECT_EQ(list.GetHead(), 15);
  EXPECT_EQ(list.GetTail(), 25);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_THROW(list.RemoveHead(), std::out_of_range);

  CStringList strings;
  strings.AddTail(CString(u"x"));
  EXPECT_NE(strings.Find(CString(u"x")), nullptr);
  CPtrList pointers;
  int value = 0;
  pointers.AddTail(&value);
  EXPECT_EQ(pointers.GetHead(), &value);
}

TEST(CMap, LookupSetRemove) {
  CMap<int, int, CString, const CString&> map;
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  CString v;
  EXPECT_FALSE(map.Lookup(1, v));
  EXPECT_FALSE(map.RemoveKey(1));
  map.SetAt(1, CString(u"one"));
  map[2] = u"two";
  // Setting a key that is already present replaces its value, so the count stays at two.
  map.SetAt(1, CString(u"uno"));
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_TRUE(map.Lookup(1, v));
  EXPECT_EQ(v, u"uno");
  EXPECT_TRUE(map[3].IsEmpty());  // operator[] adds a default value
  EXPECT_EQ(map.GetCount(), 3);
  EXPECT_TRUE(map.RemoveKey(2));
  EXPECT_FALSE(map.Lookup(2, v));
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
}

// The bucket is the key shifted right by four, modulo the table size of 17. Iteration walks the
// buckets in order, so the visiting order is predictable but is not the insertion order.
TEST(CMap, IterationFollowsBucketsOfKeyShiftedByFour) {
  // Keys 0..15 share bucket 0; 16 is bucket 1; 17 * 16 wraps to bucket 0 again.
  CMap<uint64_t, uint64_t, int, int> map;
  map[16] = 1;
  map[3] = 2;
  map[5] = 3;
  map[17 * 16] = 4;
  std::vector<uint64_t> order;
  POSITION pos = map.GetStartPosition();
  while (pos) {
    uint64_t key;
    int value;
    map.GetNextAssoc(pos, key, value);
    order.push_back(key);
  }
  // Bucket 0 holds the newest entry first.
  EXPECT_EQ(order, (std::vector<uint64_t>{17 * 16, 5, 3, 16}));

  map.InitHashTable(101);  // entries move to their new buckets
  EXPECT_EQ(map.GetCount(), 4);
  int value = 0;
  EXPECT_TRUE(map.Lookup(17 * 16, value));
  EXPECT_EQ(value, 4);
  // The shift comes before the cut to 32 bits: 0x123456789 loses its top digit.
  EXPECT_EQ(HashKey(uint64_t(0x1234567890ULL)), 0x23456789u);
}

TEST(CMap, StringKeys) {
  CMap<CString, const CString&, int, int> map;
  map[CString(u"alpha")] = 1;
  map[CString(u"beta")] = 2;
  int v = 0;
  EXPECT_TRUE(map.Lookup(CString(u"beta"), v));
  EXPECT_EQ(v, 2);
  // Each step multiplies by 33 and adds the character, starting from zero: 97 * 33 + 98 = 3299.
  // Wide and narrow text with the same character codes therefore hash alike.
  EXPECT_EQ(HashKey(u"ab"), (UINT)('a' * 33 + 'b'));
  EXPECT_EQ(HashKey(CString(u"ab")), HashKey("ab"));
}
