/*
 * Turns UUIDs into 36-character hyphenated text and back, and frees the text it handed out. The
 * string comes from new[], so it has to go back through RpcStringFreeW, which uses delete[]. A
 * null UUID on the way out and a null string on the way in both stand for the nil UUID.
 */
#include "Rpc.h"

#include <cstdio>
#include <cstring>

RPC_STATUS WINAPI UuidToStringW(const UUID* Uuid, RPC_WSTR* StringUuid) {
  if (!StringUuid) return RPC_S_INVALID_STRING_UUID;
  UUID zero{};
  const UUID& u = Uuid ? *Uuid : zero;  // a null UUID is the nil one
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", u.Data1, u.Data2, u.Data3,
                u.Data4[0], u.Data4[1], u.Data4[2], u.Data4[3], u.Data4[4], u.Data4[5], u.Data4[6], u.Data4[7]);
  RPC_WSTR out = new WCHAR[37];
  for (int i = 0; i < 37; ++i) out[i] = static_cast<WCHAR>(text[i]);
  *StringUuid = out;
  return RPC_S_OK;
}

RPC_STATUS WINAPI UuidFromStringW(RPC_WSTR StringUuid, UUID* Uuid) {
  if (!Uuid) return RPC_S_INVALID_STRING_UUID;
  if (!StringUuid) {
    *Uuid = UUID{};
    return RPC_S_OK;
  }
  char text[37];
  // Checks the shape first, since sscanf alone would accept blanks, signs and short fields. A
  // string that ends early fails at its terminator, so nothing past it is read.
  for (int i = 0; i < 36; ++i) {
    WCHAR c = StringUuid[i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (dash ? c != u'-' : !hex) return RPC_S_INVALID_STRING_UUID;
    text[i] = static_cast<char>(c);
  }
  if (StringUuid[36] != 0) return RPC_S_INVALID_STRING_UUID;
  text[36] = 0;
  unsigned d1, d2, d3, b[8];
  if (std::sscanf(text, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3], &b[4],
                  &b[5], &b[6], &b[7]) != 11)
    return RPC_S_INVALID_STRING_UUID;
  Uuid->Data1 = d1;
  Uuid->Data2 = static_cast<uint16_t>(d2);
  Uuid->Data3 = static_cast<uint16_t>(d3);
  for (int i = 0; i < 8; ++i) Uuid->Data4[i] = static_cast<uint8_t>(b[i]);
  return RPC_S_OK;
}

RPC_STATUS WINAPI RpcStringFreeW(RPC_WSTR* String) {
  if (String) {
    delete[] * String;
    *String = nullptr;
  }
  return RPC_S_OK;
}
