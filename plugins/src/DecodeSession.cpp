#include "DecodeSession.h"

#include <algorithm>
#include <cstring>

#include "DibConvert.h"
#include "DibFactory.h"
#include "DibOps.h"
#include "DibResize.h"
#include "QDE_PlugIn.h"

DecodeSession::DecodeSession(QDE_PlugIn* decoder, uint64_t handle) : m_decoder(decoder), m_handle(handle) {}

DecodeSession::~DecodeSession() { Stop(); }

void DecodeSession::BuildParams(PageDecodeParams& params, bool withFlag8) const {
  memset(&params, 0, sizeof params);
  if (m_request.nativeOutput) params.flags |= DECODEPARAM_NATIVE;
  if (m_request.flags & DECODEREQ_KEEP_ALPHA) params.flags |= DECODEPARAM_KEEP_ALPHA;
  if (withFlag8 && m_request.plugInFlag8) params.flags |= DECODEPARAM_FLAG8;
  params.page = m_request.page;
  bool decodeSize = m_request.decodeSize.cx > 0 && m_request.decodeSize.cy > 0;
  params.width = decodeSize ? m_request.decodeSize.cx : m_request.target.cx;
  params.height = decodeSize ? m_request.decodeSize.cy : m_request.target.cy;
  params.mode = m_request.mode;
  params.passThrough[0] = m_request.passThrough[0];
  params.passThrough[1] = m_request.passThrough[1];
}

void DecodeSession::Stop() {
  m_metafile = nullptr;
  m_ownsMetafile = false;
  m_dib.Release();
  m_deepDib.Release();
  m_deep = false;
  m_progress = 0;
  memset(&m_decodeOutput, 0, sizeof m_decodeOutput);
}

int32_t DecodeSession::GetProgress(bool) const { return m_metafile ? 10000 : m_progress; }

int32_t DecodeSession::IsAutoRotated() { return m_decoder->IsAutoRotated(m_handle) == 0 ? 1 : 0; }

HENHMETAFILE DecodeSession::TakeMetafile(bool giveUp) {
  if (giveUp) m_ownsMetafile = false;
  return m_metafile;
}

int32_t DecodeSession::DecodeWhole(const ImageDecodeRequest& request, SIZE maximum) {
  m_request = request;
  PageDecodeParams params;
  BuildParams(params, true);
  memset(&m_decodeOutput, 0, sizeof m_decodeOutput);
  int32_t result = m_decoder->PageDecode(m_handle, &params, &m_decodeOutput);
  // The GDI stand-in has no enhanced metafiles: a page that comes only as a metafile has no picture.
  if (result != 0 || !m_decodeOutput.dib) {
    if (m_decodeOutput.dib) GlobalFree(m_decodeOutput.dib);
    memset(&m_decodeOutput, 0, sizeof m_decodeOutput);
    return result == -11 ? -11 : -1;
  }
  CDIBFactory::CreateInstance();
  CDIBHandle dib;
  CDIBFactory::GetInstance()->CreateFromHGLOBAL(dib, m_decodeOutput.dib, FALSE);
  m_decodeOutput.dib = nullptr;  // the DIB owns (or has freed) the block
  if (dib.IsNull()) return -1;
  if ((request.flags & DECODEREQ_KEEP_ALPHA) && dib->HasAlpha() && (m_decodeOutput.flags & DECODEOUT_PREMULTIPLIED))
    dib = UnpremultiplyDIB(dib);
  if (!request.nativeOutput && !dib.IsNull() && dib->GetFormat() == DIB_FORMAT_RGBA64)
    dib = ConvertDIBFormat(dib, DIB_FORMAT_BGR24);
  if (dib.IsNull()) return -1;
  if (!request.nativeOutput && !request.keepRawInfo) {
    SIZE target = request.target;
    int width = dib->GetWidth(), height = dib->GetHeight();
    if (target.cx > 0 && target.cy > 0 && (width > target.cx || height > target.cy)) {
      if (!request.doNotFit && (request.mode == 0 || request.mode == 3) && maximum.cx > 0 && maximum.cy > 0) {
        double f = std::min(double(maximum.cx) / width, double(maximum.cy) / height);
        if (f <= 1.0) {
          target.cx = std::max(1, int(width * f + 0.5));
          target.cy = std::max(1, int(height * f + 0.5));
        }
      }
      int method = (width / target.cx > 3 || height / target.cy > 3) ? 1 : 0;
      if ((request.flags & DECODEREQ_NEAREST) && (dib->GetBitCount() > 8 || dib->IsGrey())) method = 3;
      dib = ResizeDIB(dib, target, method, nullptr, nullptr, 5, 1);
      if (dib.IsNull()) return -1;
    }
    if (request.bitCount < dib->GetBitCount() && request.bitCount == 24) {
      dib = ConvertDIBFormat(dib, DIB_FORMAT_BGR24);
      if (dib.IsNull()) return -1;
    }
  }
  int format = dib->GetFormat();
  if (format == DIB_FORMAT_RGBA64 || format == DIB_FORMAT_GREY16) {
    m_deepDib = dib;
    m_deep = true;
  } else {
    m_dib = dib;
  }
  m_progress = 10000;
  return m_dib.IsNull() && m_deepDib.IsNull() ? -1 : 0;
}
