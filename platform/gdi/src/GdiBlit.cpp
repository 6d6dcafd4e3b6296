// Blits: ternary raster operations, stretching in the four stretch modes, alpha blending and
// DIB-to-device copies.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "GdiShapes.h"
#include "GdiXScreen.h"

namespace {

// Rounded division by 255 using shifts. For 255 * 255 = 65025 it computes (65153 + 254) >> 8 =
// 255, so full weight returns the channel unchanged.
inline DWORD Div255(DWORD x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Bit i of the operation code is the result for P = bit 2, S = bit 1 and D = bit 0 of i. The
// source matters if two entries that differ just in S disagree, which shifting by 2 compares. 0xCC
// gives 0xFF & 0x33, non-zero; 0xF0 gives 0xCC & 0x33 = 0.
bool UsesSource(DWORD rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
// Same test for the pattern, whose entries lie 4 bits apart: 0xF0 depends on it, 0xCC doesn't.
bool UsesPattern(DWORD rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }

// Works on all 32 bits of a pixel at once. The cases are shortcuts for common codes and agree with
// the general loop below.
DWORD Rop3(DWORD rop3, DWORD p, DWORD s, DWORD d) {
  switch (rop3) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFF;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x33: return ~s;
    case 0x55: return ~d;
    case 0x5A: return p ^ d;
    default: break;
  }
  DWORD r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop3 >> i) & 1)) continue;
    // Each set bit of the code adds the pixel bits where P, S and D have that combination. For
    // 0x88, bits 3 and 7 are set: (~p & s & d) | (p & s & d) = s & d.
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// Where a blit reads from.
struct Source {
  CPixelView view;
  bool monoDdb = false;  // 1-bpp device bitmap: 0 and 1 take the destination's colours
  // When a colour source is copied to a monochrome target, pixels of this colour become white and
  // the rest black. The default of white stays in force for DIB bits, which have no source DC.
  COLORREF bkColor = RGB(255, 255, 255);
  int rowOffset = 0;  // view row = image row - rowOffset (partial DIB scans)
  int rowsAvailable = 0;
};

Source SourceOf(CGdiDC& dc) {
  // The view refers to the DC's own pixels, so the DC must stay alive while the Source is used.
  Source s;
  s.view = dc.Target();
  // A 1-bpp DIB section is excluded: it has a colour table of its own and is read through that.
  s.monoDdb = dc.m_kind == CGdiDC::kMemory && dc.m_state.bitmap && dc.m_state.bitmap->m_bpp == 1 && !dc.m_state.bitmap->m_dib;
  s.bkColor = dc.ResolveColor(dc.m_state.bkColor);
  s.rowsAvailable = s.view.height;
  return s;
}

bool DestIsMono(CGdiDC& dc) {
  // Unlike the monoDdb test, this one includes 1-bpp DIB sections, since both kinds can store just
  // two values.
  return dc.m_kind == CGdiDC::kMemory && dc.m_state.bitmap && dc.m_state.bitmap->m_bpp == 1;
}

// Maps destination index i in [0, dn) to source index, stretching sn over dn (both > 0).
inline int Nearest(int i, int dn, int sn) { return (int)(((int64_t)(2 * i + 1) * sn) / (2 * (int64_t)dn)); }

// dst is the whole destination before clipping. SampleRow measures from its edges, so a clipped
// span samples the same source pixels as it would in an unclipped blit.
struct Geometry {
  RECT dst;        // target pixels, normalised
  bool mirrorX, mirrorY;
  int sx, sy;      // source top-left (image pixels)
  int sw, sh;      // source size (> 0)
};

// Reads the source pixels for destination row j into out (one per destination column of the
// clipped span [x0, x1)); valid[i] = 0 where the source is outside its image.
void SampleRow(const Source& src, const Geometry& g, int mode, int j, int x0, int x1, CGdiDC& dst,
               std::vector<DWORD>& out, std::vector<BYTE>& valid) {
  int dw = g.dst.right - g.dst.left, dh = g.dst.bottom - g.dst.top;
  int n = x1 - x0;
  out.assign(n, 0);
  valid.assign(n, 1);
  int jj = j - g.dst.top;
  // Flipping the row index here serves both paths below, which is why the unstretched path has to
  // exclude just horizontal mirroring. With 10 rows, row 0 reads row 9.
  if (g.mirrorY) jj = dh - 1 - jj;
  if (g.sw == dw && g.sh == dh && !g.mirrorX && !src.monoDdb) {
    // Unstretched: one row read, clipped to the source image.
    int vr = g.sy + jj - src.rowOffset;
    int sx = g.sx + (x0 - g.dst.left);
    // The columns [c0, c1) have source pixels. With sx = -3, n = 10 and a 5-pixel-wide source, c0
    // is 3 and c1 is 8, so columns 0-2 and 8-9 are marked invalid.
    int c0 = std::max(0, -sx), c1 = std::min(n, src.view.width - sx);
    if (vr < 0 || vr >= src.rowsAvailable || vr >= src.view.height || c1 <= c0) {
      valid.assign(n, 0);
      return;
    }
    for (int i = 0; i < c0; ++i) valid[i] = 0;
    for (int i = c1; i < n; ++i) valid[i] = 0;
    src.view.ReadRow(sx + c0, vr, c1 - c0, out.data() + c0);
    return;
  }
  // Source rows feeding this destination row.
  int r0, r1;
  bool shrinkY = g.sh > dh;
  // When shrinking, each destination row covers a band of source rows, and neighbouring bands meet
  // without gaps: 5 rows onto 2 gives [0, 2) and [2, 5). COLORONCOLOR drops the extra rows and
  // takes one.
  if (shrinkY && mode != COLORONCOLOR) {
    r0 = (int)((int64_t)jj * g.sh / dh);
    r1 = (int)((int64_t)(jj + 1) * g.sh / dh);
    if (r1 <= r0) r1 = r0 + 1;
  } else {
    // Samples at the centre of the destination pixel: 4 source rows onto 2 pick rows 1 and 3, not
    // 0 and 2.
    r0 = Nearest(jj, dh, g.sh);
    r1 = r0 + 1;
  }
  bool shrinkX = g.sw > dw;
  DWORD fore = PixelFromColorRef(dst.ResolveColor(dst.m_state.textColor), 0);
  DWORD back = PixelFromColorRef(dst.ResolveColor(dst.m_state.bkColor), 0);
  // Indexed by column within the source rectangle. Columns outside the image are never filled; the
  // validity test below keeps them from being used.
  std::vector<DWORD> row(g.sw);
  std::vector<BYTE> idx;
  std::vector<uint32_t> sum;
  std::vector<int> count;
  bool average = mode == HALFTONE;
  bool andMode = mode == BLACKONWHITE, orMode = mode == WHITEONBLACK;
  if (average) {
    // Four running sums per destination column, one for each byte of the pixel, collected over all
    // source rows before dividing.
    sum.assign((size_t)n * 4, 0);
    count.assign(n, 0);
  }
  bool first = true;
  for (int r = r0; r < r1; ++r) {
    int imageRow = g.sy + r;
    int vr = imageRow - src.rowOffset;
    // Columns of the source row, clipped to the image.
    int c0 = std::max(0, -g.sx), c1 = std::min(g.sw, src.view.width - g.sx);
    bool rowOk = vr >= 0 && vr < src.rowsAvailable && vr < src.view.height && c1 > c0;
    if (rowOk) {
      if (src.monoDdb) {
        idx.resize(g.sw);
        src.view.ReadIndices(g.sx + c0, vr, c1 - c0, idx.data() + c0);
        // A 0 bit takes the destination DC's text colour and a 1 bit its background colour, which
        // is why the indices are read here and not ready-made colours.
        for (int c = c0; c < c1; ++c) row[c] = idx[c] ? back : fore;
      } else {
        src.view.ReadRow(g.sx + c0, vr, c1 - c0, row.data() + c0);
      }
    }
    for (int i = 0; i < n; ++i) {
      int ii = x0 + i - g.dst.left;
      if (g.mirrorX) ii = dw - 1 - ii;
      int k0, k1;
      if (shrinkX && mode != COLORONCOLOR) {
        k0 = (int)((int64_t)ii * g.sw / dw);
        k1 = (int)((int64_t)(ii + 1) * g.sw / dw);
        if (k1 <= k0) k1 = k0 + 1;
      } else {
        k0 = Nearest(ii, dw, g.sw);
        k1 = k0 + 1;
      }
      // A pixel is dropped if its block of source pixels reaches outside the image in any row or
      // column. valid is not set back to 1 for later rows, so one bad row is enough.
      if (!rowOk || k0 < c0 || k1 > c1) {
        valid[i] = 0;
        continue;
      }
      if (average) {
        for (int k = k0; k < k1; ++k) {
          DWORD p = row[k];
          sum[i * 4 + 0] += p & 0xFF;
          sum[i * 4 + 1] += (p >> 8) & 0xFF;
          sum[i * 4 + 2] += (p >> 16) & 0xFF;
          sum[i * 4 + 3] += p >> 24;
          ++count[i];
        }
      } else {
        DWORD acc = row[k0];
        // Combines the block's columns within this row: AND for BLACKONWHITE, so dark pixels
        // survive, OR for WHITEONBLACK, so light ones do. Other modes have a block of one column.
        for (int k = k0 + 1; k < k1; ++k) acc = andMode ? (acc & row[k]) : orMode ? (acc | row[k]) : acc;
        // The first row of a band sets the value and later rows combine with it. Starting from the
        // zeros in out would turn every AND result black.
        if (first) out[i] = acc;
        else out[i] = andMode ? (out[i] & acc) : orMode ? (out[i] | acc) : out[i];
      }
    }
    first = false;
  }
  if (average) {
    for (int i = 0; i < n; ++i) {
      if (!valid[i] || !count[i]) continue;
      int c = count[i];
      DWORD v = 0;
      // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives 4. The top byte is
      // averaged too, which AlphaBlend needs for sources with alpha.
      for (int ch = 0; ch < 4; ++ch) v |= ((sum[i * 4 + ch] + c / 2) / c) << (8 * ch);
      out[i] = v;
    }
  }
}

// The blit core: dstRect in logical units of dst, source rect in source image pixels.
BOOL Blit(CGdiDC& dst, int xd, int yd, int wd, int hd, const Source* src, int xs, int ys, int ws, int hs, DWORD rop,
          int stretchMode) {
  // Bits 16 to 23 alone select the operation; the rest of the code is ignored from here on.
  DWORD rop3 = (rop >> 16) & 0xFF;
  bool useSource = UsesSource(rop3);
  bool usePattern = UsesPattern(rop3);
  if (useSource && !src) return FALSE;
  CPixelView v = dst.Target();
  // A DC without drawable pixels counts as success, so drawing to it is silently skipped.
  if (!v.Valid()) return TRUE;
  // Both corners are mapped, not the size, so a mapping that flips an axis shows up as b before a.
  // The rectangle is then sorted, and the flip is kept in the mirror flags.
  POINT a = dst.ToDevice(xd, yd), b = dst.ToDevice(xd + wd, yd + hd);
  Geometry g;
  g.dst = {std::min(a.x, b.x) + dst.m_origin.x, std::min(a.y, b.y) + dst.m_origin.y,
           std::max(a.x, b.x) + dst.m_origin.x, std::max(a.y, b.y) + dst.m_origin.y};
  if (g.dst.right <= g.dst.left || g.dst.bottom <= g.dst.top) return TRUE;
  // Mirrors when exactly one side runs backwards; two negative extents cancel out.
  g.mirrorX = ((b.x - a.x) < 0) != (ws < 0);
  g.mirrorY = ((b.y - a.y) < 0) != (hs < 0);
  // A negative width counts leftwards from xs inclusive: xs = 9 with ws = -10 covers columns 0 to
  // 9, so the left edge is 9 - 10 + 1 = 0.
  g.sx = ws < 0 ? xs + ws + 1 : xs;
  g.sy = hs < 0 ? ys + hs + 1 : ys;
  g.sw = std::abs(ws);
  g.sh = std::abs(hs);
  // An empty source would lead to division by nothing useful in the sampler, so it fails here.
  // Operations without a source may pass zero sizes, as PatBlt does.
  if (useSource && (g.sw == 0 || g.sh == 0)) return FALSE;
  CRegion clip = CRegion::Combine(CRegion(g.dst), dst.Clip(), RGN_AND);
  if (clip.Empty()) return TRUE;
  bool monoDst = DestIsMono(dst);
  // Brush pattern for ROPs that use it: paint it into a scratch row via the brush painter rules.
  const CGdiBrush* brush = dst.m_state.brush.get();
  DWORD solidPattern = 0;
  bool solid = true;
  if (usePattern && brush) {
    // Solid and null brushes reduce to one value for the whole blit. Without a brush, or with a
    // null one, the pattern is 0. The DC brush takes its colour from the DC at the time of
    // drawing.
    if (brush->m_style == BS_SOLID) {
      solidPattern = PixelFromColorRef(dst.ResolveColor(brush->m_dcBrush ? dst.m_state.dcBrushColor : brush->m_color), 0);
    } else if (brush->m_style == BS_NULL) {
      solidPattern = 0;
    } else {
      solid = false;
    }
  }
  // Straight copy between same-sized 32-bit rows needs no per-pixel work.
  bool fastCopy = rop3 == 0xCC && src && g.sw == g.dst.right - g.dst.left && g.sh == g.dst.bottom - g.dst.top &&
                  !g.mirrorX && !g.mirrorY && !src->monoDdb && !monoDst && src->view.Is32Plain() && v.Is32Plain();
  std::vector<DWORD> s, d, p;
  std::vector<BYTE> valid;
  for (const RECT& rc : clip.Rects()) {
    int n = rc.right - rc.left;
    for (int y = rc.top; y < rc.bottom; ++y) {
      if (fastCopy) {
        int sy = g.sy + (y - g.dst.top) - src->rowOffset;
        int sx = g.sx + (rc.left - g.dst.left);
        int c0 = std::max(0, -sx), c1 = std::min(n, src->view.width - sx);
        // Rows or spans outside the source are skipped, leaving the destination as it was, just as
        // invalid pixels are in the general path.
        if (sy < 0 || sy >= src->rowsAvailable || sy >= src->view.height || c1 <= c0) continue;
        DWORD* out = reinterpret_cast<DWORD*>(v.Row(y)) + rc.left + c0;
        std::memmove(out, src->view.Row(sy) + (size_t)(sx + c0) * 4, (size_t)(c1 - c0) * 4);
        // On a target marked opaque the copied alpha byte can't be kept, so it is forced to 255.
        if (v.opaque)
          for (int i = 0; i < c1 - c0; ++i) out[i] |= 0xFF000000u;
        continue;
      }
      if (useSource) {
        SampleRow(*src, g, stretchMode, y, rc.left, rc.right, dst, s, valid);
        // Colour to monochrome: pixels matching the source's background colour become white, all
        // others black. 1-bpp sources skip this and keep their two colours.
        if (monoDst && !src->monoDdb && !(src->view.bpp == 1))
          for (auto& q : s) q = ColorRefFromPixel(q) == src->bkColor ? 0xFFFFFF : 0;
      } else {
        s.assign(n, 0);
        valid.assign(n, 1);
      }
      if (usePattern) {
        p.assign(n, solidPattern);
        if (!solid) {
          // Patterned brush: paint the row into a 32-bit scratch DC-free buffer.
          int pw = brush->m_style == BS_HATCHED ? 8 : brush->m_patternWidth;
          int ph = brush->m_style == BS_HATCHED ? 8 : brush->m_patternHeight;
          if (pw > 0 && ph > 0 && brush->m_style != BS_HATCHED) {
            int orgX = dst.m_origin.x + dst.m_state.brushOrg.x, orgY = dst.m_origin.y + dst.m_state.brushOrg.y;
            // The second modulo keeps the result non-negative left of or above the brush origin:
            // -3 with a height of 8 gives -3, then 5. Without it the index would fall before the
            // pattern's start.
            int py = ((y - orgY) % ph + ph) % ph;
            DWORD fore = PixelFromColorRef(dst.ResolveColor(dst.m_state.textColor), 0);
            DWORD back = PixelFromColorRef(dst.ResolveColor(dst.m_state.bkColor), 0);
            for (int i = 0; i < n; ++i) {
              int px = ((rc.left + i - orgX) % pw + pw) % pw;
              // A monochrome pattern uses the DC's current text and background colours; a colour
              // pattern already stores full pixels.
              p[i] = brush->m_mono ? (brush->m_monoPattern[(size_t)py * pw + px] ? back : fore)
                                   : brush->m_pattern[(size_t)py * pw + px];
            }
          } else {
            p.assign(n, PixelFromColorRef(dst.ResolveColor(brush->m_color), 0));
          }
        }
      }
      // These five operations ignore the destination, so reading it back can be skipped.
      bool needDst = rop3 != 0xCC && rop3 != 0xF0 && rop3 != 0x00 && rop3 != 0xFF && rop3 != 0x33;
      bool anyInvalid = std::find(valid.begin(), valid.end(), 0) != valid.end();
      d.assign(n, 0);
      // WriteRow stores the whole span, so when some source pixels are invalid the old pixels must
      // be loaded first or zeros would replace them.
      if (needDst || anyInvalid) v.ReadRow(rc.left, y, n, d.data());
      for (int i = 0; i < n; ++i) {
        if (!valid[i]) continue;
        DWORD r = Rop3(rop3, p.empty() ? 0 : p[i], s[i], d[i]);
        // SRCCOPY keeps the source's alpha byte; other operations follow GDI and clear it.
        d[i] = rop3 == 0xCC ? r : (r & 0x00FFFFFF);
      }
      v.WriteRow(rc.left, y, n, d.data());
    }
  }
  return TRUE;
}

// A view over DIB bits given by the caller (for StretchDIBits and SetDIBitsToDevice).
bool DibSource(const void* bits, const BITMAPINFO* bmi, UINT usage, HDC hdc, CDibFormat& f, Source& s) {
  // The view points into f.colors and the caller's bits. That is why f belongs to the caller: it
  // must live as long as s.
  if (!bits || !GdiParseDibFormat(bmi, usage, hdc, false, &f)) return false;
  s.view.width = f.width;
  s.view.height = f.height;
  s.view.bpp = f.bpp;
  s.view.pitch = f.topDown ? f.stride : -(ptrdiff_t)f.stride;
  s.view.top = f.topDown ? (BYTE*)bits : (BYTE*)bits + (size_t)(f.height - 1) * f.stride;
  if (f.compression == BI_BITFIELDS) std::memcpy(s.view.masks, f.masks, sizeof f.masks);
  s.view.colors = f.colors.data();
  s.view.colorCount = (int)f.colors.size();
  s.rowsAvailable = f.height;
  return true;
}

}  // namespace

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  auto dst = GdiDC(hdcDest);
  if (!dst) return FALSE;
  // These two flags lie outside the operation byte and have no effect on the copy, so they are
  // removed before the code is passed on.
  rop &= ~(CAPTUREBLT | NOMIRRORBITMAP);
  DWORD rop3 = (rop >> 16) & 0xFF;
  std::shared_ptr<CGdiDC> srcDc = hdcSrc ? GdiDC(hdcSrc) : nullptr;
  // The source DC is optional, but just for operations that don't read a source.
  if (UsesSource(rop3) && !srcDc) return FALSE;
  Source src;
  if (srcDc) {
    src = SourceOf(*srcDc);
    // The source rectangle is in the source DC's logical units.
    POINT a = srcDc->ToDevice(xSrc, ySrc), b = srcDc->ToDevice(xSrc + wSrc, ySrc + hSrc);
    // From here the source rectangle is in pixels of the source surface. Its extents may be
    // negative after mapping; Blit turns that into mirroring.
    xSrc = a.x + srcDc->m_origin.x;
    ySrc = a.y + srcDc->m_origin.y;
    wSrc = b.x - a.x;
    hSrc = b.y - a.y;
    if (srcDc->m_screen && UsesSource(rop3) && GdiXScreenAvailable()) {
      // The X screen: the source rectangle comes from the server, read once for this blit.
      RECT want = {std::min(xSrc, xSrc + wSrc), std::min(ySrc, ySrc + hSrc), std::max(xSrc, xSrc + wSrc),
                   std::max(ySrc, ySrc + hSrc)};
      BOOL ok = TRUE;
      bool read = GdiXScreenRead(want, [&](const BYTE* pixels, ptrdiff_t pitch, const RECT& part) {
        Source screen;
        screen.view.top = const_cast<BYTE*>(pixels);
        screen.view.pitch = pitch;
        screen.view.width = part.right - part.left;
        screen.view.height = part.bottom - part.top;
        screen.bkColor = src.bkColor;
        screen.rowsAvailable = screen.view.height;
        // The pixels delivered begin at part's corner, so the source position is shifted by it.
        // The destination arguments stay as given, which keeps scaling and mirroring the same.
        ok = Blit(*dst, xDest, yDest, wDest, hDest, &screen, xSrc - part.left, ySrc - part.top, wSrc, hSrc, rop,
                  dst->m_state.stretchMode);
      });
      // If the read fails, control goes on to the ordinary path with the DC's own view.
      if (read) return ok;
      GdiTrace("StretchBlt: the X screen could not be read");
    }
    // Equal top pointers mean both DCs draw on the same pixels. Copying row by row could then read
    // rows the blit has already overwritten.
    if (src.view.top == dst->Target().top && src.view.top) {
      // Overlapping copies within one target go through a snapshot.
      static thread_local std::vector<BYTE> snapshot;
      size_t bytes = (size_t)std::abs(src.view.pitch) * src.view.height;
      // With a negative pitch the last row has the lowest address: for 3 rows at pitch -8 it is
      // top - 16. The copy starts there, and top is then moved to the same offset inside the
      // snapshot.
      BYTE* low = src.view.pitch < 0 ? src.view.top + src.view.pitch * (src.view.height - 1) : src.view.top;
      snapshot.assign(low, low + bytes);
      src.view.top = snapshot.data() + (src.view.top - low);
      BOOL ok = Blit(*dst, xDest, yDest, wDest, hDest, &src, xSrc, ySrc, wSrc, hSrc, rop, dst->m_state.stretchMode);
      return ok;
    }
  }
  return Blit(*dst, xDest, yDest, wDest, hDest, srcDc ? &src : nullptr, xSrc, ySrc, wSrc, hSrc, rop,
              dst->m_state.stretchMode);
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  auto dst = GdiDC(hdc);
  if (!dst) return FALSE;
  // Same logical size on both sides; a different mapping on either side stretches.
  return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  auto dc = GdiDC(hdc);
  if (!dc) return FALSE;
  DWORD rop3 = (rop >> 16) & 0xFF;
  // There is no source DC here, so operations that need one are refused. The zero source size
  // passed below is harmless, because Blit tests it just when a source is used.
  if (UsesSource(rop3)) return FALSE;
  return Blit(*dc, x, y, w, h, nullptr, 0, 0, 0, 0, rop, COLORONCOLOR);
}

BOOL AlphaBlend(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                BLENDFUNCTION ftn) {
  auto dst = GdiDC(hdcDest);
  auto srcDc = GdiDC(hdcSrc);
  // Negative extents are refused, so unlike StretchBlt the caller cannot request mirroring.
  if (!dst || !srcDc || ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 || wd < 0 || hd < 0 || ws < 0 || hs < 0) {
    GdiTrace("AlphaBlend refused: bad DC, blend function or negative extent");
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Source src = SourceOf(*srcDc);
  POINT a = srcDc->ToDevice(xs, ys), b = srcDc->ToDevice(xs + ws, ys + hs);
  // The mapped corners are sorted, so a source DC whose axis runs the other way still gives a
  // top-left corner and positive sizes.
  int sx = std::min(a.x, b.x) + srcDc->m_origin.x, sy = std::min(a.y, b.y) + srcDc->m_origin.y;
  int sw = std::abs(b.x - a.x), sh = std::abs(b.y - a.y);
  // The source rectangle must lie inside the source surface.
  if (sx < 0 || sy < 0 || sx + sw > src.view.width || sy + sh > src.view.height || !src.view.Valid()) {
    GdiTrace("AlphaBlend refused: source (%d,%d %dx%d) outside its %dx%d surface", sx, sy, sw, sh, src.view.width,
             src.view.height);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) != 0;
  // Per-pixel alpha needs the fourth byte, which just 32-bpp surfaces have.
  if (perPixel && src.view.bpp != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (wd == 0 || hd == 0 || sw == 0 || sh == 0) return TRUE;
  CPixelView v = dst->Target();
  if (!v.Valid()) return TRUE;
  POINT da = dst->ToDevice(xd, yd), db = dst->ToDevice(xd + wd, yd + hd);
  Geometry g;
  g.dst = {std::min(da.x, db.x) + dst->m_origin.x, std::min(da.y, db.y) + dst->m_origin.y,
           std::max(da.x, db.x) + dst->m_origin.x, std::max(da.y, db.y) + dst->m_origin.y};
  g.mirrorX = g.mirrorY = false;
  g.sx = sx;
  g.sy = sy;
  g.sw = sw;
  g.sh = sh;
  if (src.view.top == v.top) {
    // Blending a surface onto itself: the source must not overlap the destination.
    RECT s = {sx, sy, sx + sw, sy + sh};
    // Half-open rectangles: a source ending at x = 10 and a destination starting at 10 merely
    // touch and are allowed. With a real overlap, rows already blended would be read again as
    // source.
    if (s.left < g.dst.right && g.dst.left < s.right && s.top < g.dst.bottom && g.dst.top < s.bottom) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  CRegion clip = CRegion::Combine(CRegion(g.dst), dst->Clip(), RGN_AND);
  // HALFTONE averages; the AND and OR modes are replaced by plain sampling, because combining
  // pixels bitwise would mix up alpha and colour values.
  int mode = dst->m_state.stretchMode == HALFTONE ? HALFTONE : COLORONCOLOR;
  DWORD sca = ftn.SourceConstantAlpha;
  std::vector<DWORD> s, d;
  std::vector<BYTE> valid;
  for (const RECT& rc : clip.Rects()) {
    int n = rc.right - rc.left;
    d.resize(n);
    for (int y = rc.top; y < rc.bottom; ++y) {
      SampleRow(src, g, mode, y, rc.left, rc.right, *dst, s, valid);
      v.ReadRow(rc.left, y, n, d.data());
      for (int i = 0; i < n; ++i) {
        if (!valid[i]) continue;
        DWORD sp = s[i], dp = d[i], out = 0;
        if (perPixel) {
          DWORD sc[4], sa;
          for (int c = 0; c < 4; ++c) {
            sc[c] = (sp >> (8 * c)) & 0xFF;
            // The constant alpha scales all four bytes, alpha included, so the colours stay
            // premultiplied by the alpha beside them.
            if (sca != 255) sc[c] = Div255(sc[c] * sca);
          }
          sa = sc[3];
          for (int c = 0; c < 4; ++c) {
            // The source is taken as premultiplied, so just the destination is weighted. Source
            // channel 100 with alpha 128 over 200 gives 100 + Div255(200 * 127) = 200.
            DWORD r = sc[c] + Div255(((dp >> (8 * c)) & 0xFF) * (255 - sa));
            // The sum can pass 255 if a colour exceeds its alpha; the clamp keeps it from spilling
            // into the next channel.
            out |= std::min<DWORD>(r, 255) << (8 * c);
          }
        } else {
          for (int c = 0; c < 4; ++c) {
            // The weights add up to 255, so no clamp is needed. With constant alpha 64, source 200
            // over destination 100 gives Div255(12800 + 19100) = 125.
            DWORD r = Div255(((sp >> (8 * c)) & 0xFF) * sca + ((dp >> (8 * c)) & 0xFF) * (255 - sca));
            out |= r << (8 * c);
          }
        }
        d[i] = out;
      }
      v.WriteRow(rc.left, y, n, d.data());
    }
  }
  return TRUE;
}

BOOL GdiAlphaBlend(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                   BLENDFUNCTION ftn) {
  return AlphaBlend(hdcDest, xd, yd, wd, hd, hdcSrc, xs, ys, ws, hs, ftn);
}

BOOL TransparentBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                    UINT crTransparent) {
  auto dst = GdiDC(hdcDest);
  auto srcDc = GdiDC(hdcSrc);
  if (!dst || !srcDc || wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0) return FALSE;
  Source src = SourceOf(*srcDc);
  CPixelView v = dst->Target();
  if (!v.Valid()) return TRUE;
  POINT sa = srcDc->ToDevice(xs, ys);
  POINT da = dst->ToDevice(xd, yd), db = dst->ToDevice(xd + wd, yd + hd);
  Geometry g;
  g.dst = {da.x + dst->m_origin.x, da.y + dst->m_origin.y, db.x + dst->m_origin.x, db.y + dst->m_origin.y};
  g.mirrorX = g.mirrorY = false;
  g.sx = sa.x + srcDc->m_origin.x;
  g.sy = sa.y + srcDc->m_origin.y;
  g.sw = ws;
  g.sh = hs;
  // A COLORREF keeps red in its low byte while pixels keep blue there, so samples are converted
  // before they are compared with the key. The key's top byte is ignored.
  DWORD key = crTransparent & 0xFFFFFF;
  CRegion clip = CRegion::Combine(CRegion(g.dst), dst->Clip(), RGN_AND);
  std::vector<DWORD> s, d;
  std::vector<BYTE> valid;
  for (const RECT& rc : clip.Rects()) {
    int n = rc.right - rc.left;
    d.resize(n);
    for (int y = rc.top; y < rc.bottom; ++y) {
      // Uses COLORONCOLOR whatever the DC's stretch mode is. Averaging would mix key-coloured
      // pixels with their neighbours, and the results would no longer match the key.
      SampleRow(src, g, COLORONCOLOR, y, rc.left, rc.right, *dst, s, valid);
      // The old row is loaded first, so pixels equal to the key are written back unchanged.
      v.ReadRow(rc.left, y, n, d.data());
      for (int i = 0; i < n; ++i)
        if (valid[i] && ColorRefFromPixel(s[i]) != key) d[i] = s[i];
      v.WriteRow(rc.left, y, n, d.data());
    }
  }
  return TRUE;
}

BOOL GdiTransparentBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                       UINT crTransparent) {
  return TransparentBlt(hdcDest, xd, yd, wd, hd, hdcSrc, xs, ys, ws, hs, crTransparent);
}

BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc, HBITMAP hbmMask,
             int xMask, int yMask, DWORD rop) {
  // Without a mask the foreground operation covers the whole rectangle; the top byte, which holds
  // the background operation, is stripped.
  if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0x00FFFFFF);
  auto mask = GdiLookup<CGdiBitmap>(hbmMask);
  auto dst = GdiDC(hdcDest);
  if (!mask || !dst || mask->m_bpp != 1) return FALSE;
  // Foreground ROP where the mask is 1, background ROP where it is 0: two passes clipped by the mask.
  DWORD fore = rop & 0x00FFFFFF;
  // Moves the background operation from bits 24-31 to 16-23, where Blit looks for it. For
  // 0xAACC0020, fore is 0x00CC0020 and back is 0x00AA0020.
  DWORD back = ((rop >> 8) & 0x00FF0000) | (rop & 0xFFFF);
  CPixelView mv = mask->View();
  CRegion ones;
  std::vector<BYTE> idx(width > 0 ? width : 1);
  std::vector<std::pair<int, int>> spans;
  POINT o = dst->ToDevice(xDest, yDest);
  for (int j = 0; j < height; ++j) {
    spans.clear();
    int my = yMask + j;
    if (my < 0 || my >= mv.height) continue;
    // Columns outside the mask bitmap are marked 2 and rows outside it are skipped above. Neither
    // enters the region of ones, so both get the background operation.
    for (int i = 0; i < width; ++i) idx[i] = (xMask + i >= 0 && xMask + i < mv.width) ? 0 : 2;
    int c0 = std::max(0, -xMask), c1 = std::min(width, mv.width - xMask);
    if (c1 > c0) mv.ReadIndices(xMask + c0, my, c1 - c0, idx.data() + c0);
    for (int i = 0; i < width;) {
      if (idx[i] != 1) {
        ++i;
        continue;
      }
      int s = i;
      while (i < width && idx[i] == 1) ++i;
      // Each run of ones becomes a half-open span: 0 1 1 0 1 yields [1, 3) and [4, 5), shifted to
      // the destination's left edge.
      spans.emplace_back(o.x + s, o.x + i);
    }
    ones.AppendBand(o.y + j, o.y + j + 1, spans);
  }
  CDCState saved = dst->m_state;
  // Without a clip of its own, the DC gets a very large rectangle as base, so the second pass has
  // something to subtract the mask from.
  CRegion base = dst->m_state.hasClip ? dst->m_state.clip : CRegion(RECT{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20});
  dst->m_state.hasClip = true;
  dst->m_state.clip = CRegion::Combine(base, ones, RGN_AND);
  // Has to follow each change to the clip, including the restore at the end, so that Blit's next
  // call to Clip() takes the new region into account.
  dst->InvalidateClip();
  BOOL ok = BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, fore);
  // The second pass covers the base minus the ones, so the two passes never write the same pixel.
  dst->m_state.clip = CRegion::Combine(base, ones, RGN_DIFF);
  dst->InvalidateClip();
  // BitBlt stands before "&& ok" so that the background pass runs even if the first one failed.
  ok = BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, back) && ok;
  dst->m_state.hasClip = saved.hasClip;
  dst->m_state.clip = saved.clip;
  dst->InvalidateClip();
  return ok;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  auto dst = GdiDC(hdc);
  // Declared here because src keeps pointers into its colour table until Blit has finished.
  CDibFormat f;
  Source src;
  if (!dst || !DibSource(lpBits, lpbmi, iUsage, hdc, f, src)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Bottom-up images measure ySrc from their last row upwards.
  int top = f.topDown ? ySrc : f.height - ySrc - SrcHeight;
  rop &= ~(CAPTUREBLT | NOMIRRORBITMAP);
  if (!Blit(*dst, xDest, yDest, DestWidth, DestHeight, &src, xSrc, top, SrcWidth, SrcHeight, rop, dst->m_state.stretchMode))
    return 0;
  // Reports the requested source height, not the number of rows left after clipping.
  return std::abs(SrcHeight);
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan, UINT cLines,
                      const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  auto dst = GdiDC(hdc);
  if (!dst || !lpbmi || !lpvBits || cLines == 0) return 0;
  // The buffer holds only the scans [StartScan, StartScan + cLines).
  BITMAPINFO* partial = nullptr;
  // A private copy of the header and table, needed because biHeight is changed below and the
  // caller's structure is const. There is room for 256 colours plus three masks.
  std::vector<BYTE> copy(lpbmi->bmiHeader.biSize + 256 * sizeof(RGBQUAD) + 12);
  std::memcpy(copy.data(), lpbmi, copy.size() < lpbmi->bmiHeader.biSize ? 0 : lpbmi->bmiHeader.biSize);
  size_t tableBytes = 0;
  if (lpbmi->bmiHeader.biBitCount <= 8) {
    DWORD n = lpbmi->bmiHeader.biClrUsed ? lpbmi->bmiHeader.biClrUsed : (1u << lpbmi->bmiHeader.biBitCount);
    // Caps the count so that the table fits the buffer. Entries are 2-byte palette indices or
    // 4-byte colours, depending on the usage.
    if (n > 256) n = 256;
    tableBytes = n * (ColorUse == DIB_PAL_COLORS ? 2 : 4);
  } else if (lpbmi->bmiHeader.biCompression == BI_BITFIELDS) {
    tableBytes = 12;
  }
  std::memcpy(copy.data() + lpbmi->bmiHeader.biSize, reinterpret_cast<const BYTE*>(lpbmi) + lpbmi->bmiHeader.biSize,
              tableBytes);
  partial = reinterpret_cast<BITMAPINFO*>(copy.data());
  int fullHeight = std::abs(lpbmi->bmiHeader.biHeight);
  bool topDown = lpbmi->bmiHeader.biHeight < 0;
  if (StartScan >= (UINT)fullHeight) return 0;
  // StartScan was just checked to lie inside the image, so this cannot wrap. For 100 rows,
  // StartScan 90 with 20 lines leaves 10.
  UINT lines = std::min<UINT>(cLines, (UINT)fullHeight - StartScan);
  // The copy now describes an image of just the scans held, in the same orientation, so the parser
  // and the view never reach past them.
  partial->bmiHeader.biHeight = topDown ? -(LONG)lines : (LONG)lines;
  CDibFormat f;
  Source src;
  if (!DibSource(lpvBits, partial, ColorUse, hdc, f, src)) return 0;
  // Image rows counted from the top of the full image; the view starts at the first scan held.
  int firstRowFromTop = topDown ? (int)StartScan : fullHeight - (int)StartScan - (int)lines;
  // For a bottom-up image of 100 rows, StartScan 10 with 20 lines holds image rows 70 to 89;
  // subtracting 70 turns them into view rows 0 to 19.
  src.rowOffset = firstRowFromTop;
  // ySrc of a bottom-up image counts from its lower edge: with 100 rows, ySrc 10 and h 20 start at
  // row 70 from the top.
  int top = topDown ? ySrc : fullHeight - ySrc - (int)h;
  // Source positions refer to the full image, and rows not in the buffer are sampled as invalid,
  // leaving the destination alone. A program can thus send an image band by band with the same
  // rectangle and a changing StartScan.
  if (!Blit(*dst, xDest, yDest, (int)w, (int)h, &src, xSrc, top, (int)w, (int)h, SRCCOPY, COLORONCOLOR)) return 0;
  return (int)lines;
}
