// The installable compressors: the built-in encoders (Motion JPEG and MPEG-4 part 2 under two
// handler codes), compressors installed as driver functions, and the version export of the
// video-for-windows library ("msvfw32.dll", ordinal 2).
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "KernelExtras.h"
#include "Utf.h"
#include "VfwPrivate.h"

namespace {

// Keeps one process-wide table of video compressors and the handles opened on them, and answers
// the installable compressor calls from it. ICOpen copies a table entry into a record of its own,
// ICSendMessage finds that record by handle and passes the message to the driver function or to
// BuiltinMessage, and ICClose drops it. VfwFindCodec gives the writer the encoder settings from
// the same table. One mutex guards both containers and is released before a driver function is
// called. Handler codes are compared through Upper, so "xvid" finds "XVID".
DWORD Upper(DWORD fcc) {
  DWORD out = 0;
  for (int i = 0; i < 4; ++i) {
    BYTE c = (BYTE)(fcc >> (8 * i));
    if (c >= 'a' && c <= 'z') c = (BYTE)(c - 32);
    out |= (DWORD)c << (8 * i);
  }
  return out;
}

// A null proc marks a built-in entry: message routing, codec lookup and removal all decide by it.
struct CCompressor {
  DWORD fccType = 0;
  DWORD fccHandler = 0;
  std::u16string name;
  std::u16string description;
  VfwCodec codec;
  DRIVERPROC proc = nullptr;  // installed as a function
};

// Holds a copy of the compressor, not a reference, so a handle keeps working after ICRemove.
// driverId is the driver's answer to DRV_OPEN and stays 0 for built-ins.
struct COpened {
  CCompressor compressor;
  DWORD_PTR driverId = 0;
};

struct CTable {
  std::mutex lock;
  std::vector<CCompressor> compressors;
  std::map<HIC, std::unique_ptr<COpened>> opened;
  // Handles are plain counter values and not pointers, so they may only be looked up, never
  // dereferenced. Starting above zero keeps them distinct from the null that ICOpen returns on
  // failure.
  uintptr_t nextHandle = 0x5000;
  CTable() {
    auto add = [&](const char* fcc, const char16_t* name, const char16_t* description, AVCodecID codec, bool even) {
      CCompressor c;
      c.fccType = ICTYPE_VIDEO;
      c.fccHandler = mmioFOURCC(fcc[0], fcc[1], fcc[2], fcc[3]);
      c.name = name;
      c.description = description;
      c.codec = VfwCodec{codec, even};
      compressors.push_back(c);
    };
    add("MJPG", u"MJPEG", u"Motion JPEG", AV_CODEC_ID_MJPEG, false);
    add("FMP4", u"FMP4", u"MPEG-4 part 2 (FMP4)", AV_CODEC_ID_MPEG4, true);
    add("XVID", u"XVID", u"MPEG-4 part 2 (XVID)", AV_CODEC_ID_MPEG4, true);
  }
};

CTable& Table() {
  // Allocated on first use and never deleted, so calls made during static destruction still find a
  // live table.
  static CTable* table = new CTable;
  return *table;
}

void FillInfo(const CCompressor& c, ICINFO* info) {
  std::memset(info, 0, sizeof(*info));
  info->dwSize = sizeof(ICINFO);
  info->fccType = c.fccType;
  info->fccHandler = c.fccHandler;
  info->dwVersionICM = 0x0104;
  // The limits of 15 and 127 characters leave the last element of each array at the zero set by
  // memset, which terminates a cut text.
  std::memcpy(info->szName, c.name.data(), std::min<size_t>(c.name.size(), 15) * sizeof(WCHAR));
  std::memcpy(info->szDescription, c.description.data(), std::min<size_t>(c.description.size(), 127) * sizeof(WCHAR));
}

// What a built-in compressor answers.
LRESULT BuiltinMessage(const CCompressor& c, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2) {
  switch (msg) {
    case ICM_GETINFO: {
      auto* info = reinterpret_cast<ICINFO*>(dw1);
      if (!info || dw2 < sizeof(ICINFO)) return 0;
      FillInfo(c, info);
      return sizeof(ICINFO);
    }
    case ICM_COMPRESS_QUERY: {
      const auto* in = reinterpret_cast<const BITMAPINFO*>(dw1);
      if (!in) return ICERR_BADPARAM;
      const BITMAPINFOHEADER& h = in->bmiHeader;
      // A negative height (top-down rows) is accepted. Its lower bound also keeps the negation in
      // the next check from overflowing.
      if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32) ||
          h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 16384 || h.biHeight > 16384 || h.biHeight < -16384)
        return ICERR_BADFORMAT;
      // The OR has its lowest bit set if either side is odd: 640 x -481 is refused for XVID but
      // passes for MJPG.
      if (c.codec.evenSize && ((h.biWidth | (h.biHeight < 0 ? -h.biHeight : h.biHeight)) & 1)) return ICERR_BADFORMAT;
      return ICERR_OK;
    }
    default:
      return ICERR_UNSUPPORTED;
  }
}

DWORD VFWAPI Version() { return VideoForWindowsVersion(); }

FARPROC LookupExport(LPCSTR name) {
  FARPROC version = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Version));
  // An ordinal arrives as a small number in place of a pointer, so this test must come before
  // strcmp reads the name.
  if (IS_INTRESOURCE(name)) return (ULONG_PTR)name == 2 ? version : nullptr;
  return std::strcmp(name, "VideoForWindowsVersion") == 0 ? version : nullptr;
}

// The library's exports by ordinal, as programs find the version.
const bool g_registered = KernelRegisterBuiltinModule(u"msvfw32.dll", LookupExport) != nullptr;

}  // namespace

// True with AV_CODEC_ID_NONE means the compressor is installed as a function, so callers must
// check the codec as well as the result. On false, *codec is left untouched.
bool VfwFindCodec(DWORD fccType, DWORD fccHandler, VfwCodec* codec) {
  CTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (const CCompressor& c : t.compressors)
    if (c.fccType == fccType && Upper(c.fccHandler) == Upper(fccHandler)) {
      *codec = c.proc ? VfwCodec{} : c.codec;
      return true;
    }
  return false;
}

DWORD VFWAPI VideoForWindowsVersion() { return 0x010A0000; }

BOOL VFWAPI ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* lpicinfo) {
  if (!lpicinfo) return FALSE;
  CTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  DWORD n = 0;
  for (const CCompressor& c : t.compressors) {
    // Skipped before n advances, so an index counts entries of the requested type alone: for
    // ICTYPE_VIDEO, index 1 is FMP4.
    if (c.fccType != fccType) continue;
    // Below 256 the handler is an index; otherwise a handler code.
    if (fccHandler < 256 ? n++ == fccHandler : Upper(c.fccHandler) == Upper(fccHandler)) {
      // The name and description stay empty here; ICGetInfo on an opened built-in fills them.
      std::memset(lpicinfo, 0, sizeof(*lpicinfo));
      lpicinfo->dwSize = sizeof(ICINFO);
      lpicinfo->fccType = c.fccType;
      lpicinfo->fccHandler = c.fccHandler;
      return TRUE;
    }
  }
  return FALSE;
}

HIC VFWAPI ICOpen(DWORD fccType, DWORD fccHandler, UINT) {
  CTable& t = Table();
  std::unique_lock<std::mutex> hold(t.lock);
  const CCompressor* found = nullptr;
  for (const CCompressor& c : t.compressors)
    if (c.fccType == fccType && Upper(c.fccHandler) == Upper(fccHandler)) found = &c;
  if (!found) return nullptr;
  auto opened = std::make_unique<COpened>();
  // Copied while the lock is held, because found points into the vector and an install or removal
  // may move or destroy that element.
  opened->compressor = *found;
  HIC hic = reinterpret_cast<HIC>(t.nextHandle++);
  hold.unlock();
  if (DRIVERPROC proc = opened->compressor.proc) {
    // The driver is asked without the table's lock: it may call back.
    proc(0, reinterpret_cast<HDRVR>(hic), DRV_LOAD, 0, 0);
    // A zero answer means refusal. DRV_FREE then balances the DRV_LOAD, and the handle number is
    // not reused.
    LRESULT id = proc(0, reinterpret_cast<HDRVR>(hic), DRV_OPEN, 0, 0);
    if (!id) {
      proc(0, reinterpret_cast<HDRVR>(hic), DRV_FREE, 0, 0);
      VfwTrace("ICOpen: the driver refused to open");
      return nullptr;
    }
    opened->driverId = (DWORD_PTR)id;
  }
  // The handle becomes known only now, so an ICSendMessage on it from within DRV_LOAD or DRV_OPEN
  // gets ICERR_BADPARAM.
  hold.lock();
  t.opened[hic] = std::move(opened);
  return hic;
}

LRESULT VFWAPI ICSendMessage(HIC hic, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2) {
  CTable& t = Table();
  COpened copy;
  {
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.opened.find(hic);
    if (it == t.opened.end()) return ICERR_BADPARAM;
    copy = *it->second;
  }
  if (copy.compressor.proc)
    return copy.compressor.proc(copy.driverId, reinterpret_cast<HDRVR>(hic), msg, (LPARAM)dw1, (LPARAM)dw2);
  return BuiltinMessage(copy.compressor, msg, dw1, dw2);
}

LRESULT VFWAPI ICGetInfo(HIC hic, ICINFO* picinfo, DWORD cb) {
  return ICSendMessage(hic, ICM_GETINFO, (DWORD_PTR)picinfo, cb);
}

LRESULT VFWAPI ICClose(HIC hic) {
  CTable& t = Table();
  std::unique_ptr<COpened> opened;
  {
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.opened.find(hic);
    if (it == t.opened.end()) return ICERR_BADPARAM;
    // Taking the record out under the lock lets just one caller send DRV_CLOSE; a second close of
    // the handle gets ICERR_BADPARAM.
    opened = std::move(it->second);
    t.opened.erase(it);
  }
  if (DRIVERPROC proc = opened->compressor.proc) {
    proc(opened->driverId, reinterpret_cast<HDRVR>(hic), DRV_CLOSE, 0, 0);
    proc(opened->driverId, reinterpret_cast<HDRVR>(hic), DRV_FREE, 0, 0);
  }
  return ICERR_OK;
}

BOOL VFWAPI ICInstall(DWORD fccType, DWORD fccHandler, LPARAM lParam, LPSTR szDesc, UINT wFlags) {
  if (!(wFlags & ICINSTALL_FUNCTION) || !lParam) return FALSE;  // driver files do not exist here
  CTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  // Built-ins count too, so a function cannot replace "XVID" by installing itself as "xvid". This
  // keeps each type and handler pair unique, which the lookups rely on.
  for (const CCompressor& c : t.compressors)
    if (c.fccType == fccType && Upper(c.fccHandler) == Upper(fccHandler)) return FALSE;
  CCompressor c;
  c.fccType = fccType;
  c.fccHandler = fccHandler;
  c.description = szDesc ? Utf8ToUtf16(szDesc) : std::u16string();
  c.proc = reinterpret_cast<DRIVERPROC>(lParam);
  t.compressors.push_back(c);
  return TRUE;
}

BOOL VFWAPI ICRemove(DWORD fccType, DWORD fccHandler, UINT) {
  CTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (auto it = t.compressors.begin(); it != t.compressors.end(); ++it)
    if (it->proc && it->fccType == fccType && Upper(it->fccHandler) == Upper(fccHandler)) {
      // Only entries with a proc get here, so built-ins stay. Erasing invalidates the iterator,
      // hence the immediate return.
      t.compressors.erase(it);
      return TRUE;
    }
  return FALSE;
}
