// The RPC run-time's UUID text conversion: "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case, no
// braces; the string comes from the run-time and goes back to it with RpcStringFreeW.
#pragma once

#include "WinDef.h"

typedef GUID UUID;
typedef LONG RPC_STATUS;
typedef WCHAR* RPC_WSTR;

#define RPC_S_OK 0
#define RPC_S_INVALID_STRING_UUID 1705
#define RPC_S_OUT_OF_MEMORY 14

RPC_STATUS WINAPI UuidToStringW(const UUID* Uuid, RPC_WSTR* StringUuid);
RPC_STATUS WINAPI UuidFromStringW(RPC_WSTR StringUuid, UUID* Uuid);
RPC_STATUS WINAPI RpcStringFreeW(RPC_WSTR* String);
