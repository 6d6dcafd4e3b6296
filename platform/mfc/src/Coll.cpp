// Hash keys of the string keys of CMap: hash = hash * 33 + unit, over the text.
#include "AfxColl.h"

UINT HashKey(LPCWSTR key) {
  UINT hash = 0;
  if (key)
    while (*key) hash = (hash << 5) + hash + static_cast<UINT>(*key++);
  return hash;
}

UINT HashKey(LPCSTR key) {
  UINT hash = 0;
  if (key)
    while (*key) hash = (hash << 5) + hash + static_cast<UINT>(static_cast<unsigned char>(*key++));
  return hash;
}
