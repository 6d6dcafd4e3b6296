// A plug-in serving the archive, command, camera, encoder and pane kinds, with small information
// records, for the host's entry tables and cache encodings.
#include <windows.h>

#include <cstring>
#include <type_traits>

#include "PlugInRecords.h"
#include "PlugInVersion.h"

PLUGIN_VERSION_RECORD("FileVersion=2.0.0.0\0Translation=040904e4\0040904e4\\CompanyName=Kinds Company\0")

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
#define TEST_STUB(name) TEST_EXPORT int32_t name() { return 0; }

namespace {

// The information entries hand out pointers to these objects and not copies, so they have static
// storage and stay valid after the entry returns.
PlugInFormatRecord g_archiveFormats[2];
PlugInInfoRecord g_archiveInfo, g_commandInfo, g_cameraInfo, g_encoderInfo;
// Records kept as raw bytes: the first index picks the item and the second bound is the item's
// size, so item 1 starts 276 bytes after item 0.
uint8_t g_commands[2][276];
uint8_t g_cameras[1][52];
uint8_t g_encoders[3][68];
PaneInfoRecord g_paneInfo;
uint8_t g_paneItem[12];
// A table of pointers to items, unlike the other kinds, whose items lie one after another in a
// single block.
const void* g_paneItems[1] = {g_paneItem};

// Clears the record before filling it, so a repeated call gives the same bytes. The name is copied
// and must fit the record's field with its terminator; items is stored as a bare pointer and must
// outlive the record.
void FillInfo(PlugInInfoRecord& info, const char* name, int count, const void* items) {
  memset(&info, 0, sizeof info);
  info.word0 = 7;
  info.word1 = 9;
  strcpy(info.name, name);
  info.iconIndex = 3;
  info.itemCount = count;
  info.items = items;
}

}  // namespace

TEST_EXPORT int32_t QAR_Init(const PlugInHostBlock*) { return 0; }
TEST_EXPORT int32_t QAR_GetPlugInInfo(const PlugInInfoRecord** out) {
  memset(g_archiveFormats, 0, sizeof g_archiveFormats);
  g_archiveFormats[0].formatCode = MakeFormatCode("ZIP ");
  strcpy(g_archiveFormats[0].shortName, "zip");
  // The written NUL ends the entry and the literal's own NUL ends the list. The second format's
  // literal holds two entries in the same way, "rar" and "r00".
  g_archiveFormats[0].extensions = "zip\0";
  // Set for the first format alone; the second keeps the null left by the memset, so both cases
  // occur.
  g_archiveFormats[0].trailing = "note";
  g_archiveFormats[1].formatCode = MakeFormatCode("RAR ");
  strcpy(g_archiveFormats[1].shortName, "rar");
  g_archiveFormats[1].extensions = "rar\0r00\0";
  FillInfo(g_archiveInfo, "Archives", 2, g_archiveFormats);
  *out = &g_archiveInfo;
  return 0;
}
TEST_STUB(QAR_OpenArchive)
TEST_STUB(QAR_CloseArchive)
TEST_STUB(QAR_GetArchiveInfo)
TEST_STUB(QAR_FileDecode)

TEST_EXPORT int32_t QCX_Init(const PlugInHostBlock*) { return 0; }
TEST_EXPORT int32_t QCX_GetPlugInInfo(const PlugInInfoRecord** out) {
  memset(g_commands, 0, sizeof g_commands);
  g_commands[0][0] = 1;  // the long form
  memset(g_commands[0] + 1, 0xAA, 275);
  g_commands[1][0] = 2;  // the short form: only 236 bytes belong to it
  // The fill covers the whole 276-byte slot, so bytes 236 to 275 hold 0xBB too, and a copy that
  // takes too much of the short form shows.
  memset(g_commands[1] + 1, 0xBB, 275);
  FillInfo(g_commandInfo, "Commands", 2, g_commands);
  *out = &g_commandInfo;
  return 0;
}
TEST_STUB(QCX_InvokeCommand)
TEST_EXPORT int32_t QCX_ShowPlugInDialog(void*) { return 42; }

TEST_EXPORT int32_t QCA_Init(const PlugInHostBlock*) { return 0; }
TEST_EXPORT int32_t QCA_GetPlugInInfo(const PlugInInfoRecord** out) {
  memset(g_cameras, 0x11, sizeof g_cameras);
  FillInfo(g_cameraInfo, "Cameras", 1, g_cameras);
  *out = &g_cameraInfo;
  return 0;
}
TEST_STUB(QCA_Connect)
TEST_STUB(QCA_Disconnect)
TEST_STUB(QCA_GetDirInfo)
TEST_STUB(QCA_FreeDirInfo)
TEST_STUB(QCA_FreeFileInfo)
TEST_STUB(QCA_GetFileInfo)
TEST_STUB(QCA_GetFile)

TEST_EXPORT int32_t QEN_Init(const PlugInHostBlock*) { return 0; }
TEST_EXPORT int32_t QEN_GetPlugInInfo(const PlugInInfoRecord** out) {
  memset(g_encoders, 0, sizeof g_encoders);
  // Text starts at byte 48 of a 68-byte record, which leaves 20 bytes including the terminator;
  // the bytes around it stay zero.
  strcpy(reinterpret_cast<char*>(g_encoders[0] + 48), "png");
  strcpy(reinterpret_cast<char*>(g_encoders[1] + 48), "QELC");
  strcpy(reinterpret_cast<char*>(g_encoders[2] + 48), "jpg");
  FillInfo(g_encoderInfo, "Encoders", 3, g_encoders);
  *out = &g_encoderInfo;
  return 0;
}
TEST_STUB(QEN_GetValidPixelFormats)
TEST_STUB(QEN_ImageEncodeW)

TEST_EXPORT int32_t QPN_Init(const PlugInHostBlock*) { return 0; }
TEST_EXPORT int32_t QPN_GetPlugInInfo(const PaneInfoRecord** out) {
  memset(&g_paneInfo, 0, sizeof g_paneInfo);
  g_paneInfo.recordSize = sizeof g_paneInfo;
  strcpy(g_paneInfo.name, "Panes");
  g_paneInfo.itemCount = 1;
  g_paneInfo.items = g_paneItems;
  uint32_t size = sizeof g_paneItem;
  // The item begins with its own size, 12. It is copied bytewise because a byte array need not be
  // aligned for a uint32_t; the remaining 8 bytes are a fill pattern.
  memcpy(g_paneItem, &size, 4);
  memset(g_paneItem + 4, 0x5A, sizeof g_paneItem - 4);
  *out = &g_paneInfo;
  return 0;
}
TEST_STUB(QPN_StartPane)

// The host calls the information entries through these types.
static_assert(std::is_same_v<decltype(&QAR_GetPlugInInfo), PlugInGetInfoFn>);
static_assert(std::is_same_v<decltype(&QCX_GetPlugInInfo), PlugInGetInfoFn>);
static_assert(std::is_same_v<decltype(&QCA_GetPlugInInfo), PlugInGetInfoFn>);
static_assert(std::is_same_v<decltype(&QEN_GetPlugInInfo), PlugInGetInfoFn>);
// Panes have a function type of their own because their entry returns a PaneInfoRecord.
static_assert(std::is_same_v<decltype(&QPN_GetPlugInInfo), PaneGetInfoFn>);
