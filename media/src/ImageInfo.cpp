/*
 * Reads picture files into DIBs and builds the image kind of media item on top of that. The free
 * functions probe, decode and, if wanted, fit a picture through an Image, and a failed decode
 * yields a null page. For an item, Probe records size and depth; Validate then decodes a fitted
 * thumbnail, stores it under m_thumbnailMutex and sets the final state. The drawing methods pass
 * DrawImagePicture to the composing methods of CMediaInfo, which call it once the item is ready.
 */
#include "ImageInfo.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "AudioInfo.h"
#include "Dib.h"
#include "DibConvert.h"
#include "DibResize.h"
#include "Image.h"
#include "MediaEngine.h"
#include "MediaItemLook.h"
#include "PlugInManager.h"
#include "QDE_PlugIn.h"
#include "SkinImage.h"
#include "TextHelpers.h"
#include "VideoInfo.h"

namespace {

struct ImageTypeRow {
  // Unused places are null and the search skips them. The RAW row fills all 17, so one more text
  // there needs a larger array.
  const char16_t* sought[17];
  const char16_t* shortName;
};

// Sought in this order; the first text found gives the short name.
const ImageTypeRow kImageTypeRows[] = {
    {{u"QPD"}, u"QPD"},
    {{u"BMP", u"Bitmap"}, u"BMP"},
    {{u"DNG"}, u"DNG"},
    {{u"GIF"}, u"GIF"},
    {{u"ICO"}, u"ICO"},
    {{u"JP2"}, u"JP2"},
    {{u"PNG"}, u"PNG"},
    {{u"PSD"}, u"PSD"},
    {{u"PSP"}, u"PSP"},
    {{u"TIFF", u"TIF"}, u"TIF"},
    {{u"AVI"}, u"AVI"},
    {{u"MOV"}, u"MOV"},
    {{u"MP4"}, u"MP4"},
    {{u"MTS"}, u"MTS"},
    // Camera RAW types have no short name of their own.
    {{u"RAW", u"ERF", u"CR2", u"CRW", u"HDR", u"RAF", u"DCR", u"KDC", u"MEF", u"MRW", u"NEF", u"ORF", u"RW2", u"PEF",
      u"SRW", u"SRF", u"ARW"},
     u""},
    {{u"QELC", u"QEL"}, u"QELC"},
};

// Whether `text` occurs in the last (its length + 6) characters of the name, or anywhere in a
// shorter name.
bool ImageTypeNameEndsWith(const CString& name, const char16_t* text) {
  std::u16string_view whole(name.GetString(), size_t(name.GetLength()));
  std::u16string_view sought(text);
  // " File" takes 5 of the 6 extra characters. For u"PNG" the tail is 9: "PNG File" has 8
  // characters and is searched whole, while in a name of 20 characters a "PNG" at the very front
  // is not found.
  size_t tail = sought.size() + 6;
  std::u16string_view part = whole.size() > tail ? whole.substr(whole.size() - tail) : whole;
  return part.find(sought) != std::u16string_view::npos;
}

// Rows a TIFF page decodes in one step.
constexpr int32_t kDecodeBandRows = 100;

// The image's decode parameters for a picture at its own depth, unscaled by the plug-in.
ImageDecodeParams ImageNativeParams() {
  ImageDecodeParams params;
  params.bitCount = 64;
  params.paletteMode = 1;
  params.gamma = 1.0;
  params.renderMetafiles = 1;
  params.keepAlpha = 1;
  params.metafilesX4 = 1;
  params.mode = 1;
  params.doNotFit = 1;
  params.nativeOutput = 1;
  return params;
}

}  // namespace

std::shared_ptr<Image> MakeImageSource(LPCWSTR path, CPlugInManager* manager) {
  return std::make_shared<Image>(path, manager);
}

bool IsSupportedImageFile(LPCWSTR path, CPlugInManager* manager) {
  if (path == nullptr || *path == 0)
    return false;
  const CString name(path);
  const int dot = name.ReverseFind(u'.');
  // Refused by extension before a plug-in is asked, so a decoder that could read the format makes
  // no difference here.
  if (dot >= 0 && name.Mid(dot + 1).CompareNoCase(u"pdf") == 0)
    return false;
  CPlugInManager& host = manager ? *manager : CPlugInManager::GetInstance();
  const int32_t formatCode = host.GetFormatCodeForFile(path);
  int formatIndex = -1;
  if (QDE_PlugIn* decoder = host.FindDecoderForFormat(uint32_t(formatCode), &formatIndex)) {
    const PlugInFormat* format = decoder->FindFormat(uint32_t(formatCode));
    // A format with either of these two flag bits set is refused although a decoder for it exists.
    if (format != nullptr && (format->flags & (4 | 8)) != 0)
      return false;
  }
  // With extensions ignored, the file itself is probed and the result decides. Otherwise the
  // format code from the plug-in manager is enough, and code 1 counts as not supported.
  if (host.GetIgnoreFileExtension()) {
    // Probing may touch removable drives: no system error boxes meanwhile.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    Image image(path, &host);
    const bool readable = image.Probe();
    // The error mode belongs to the whole process, so the previous value is put back whatever the
    // probe returned.
    SetErrorMode(previous);
    return readable;
  }
  return formatCode != 1;
}

bool GetImageFileInfo(LPCWSTR path, int32_t& width, int32_t& height, int32_t& bitDepth, CPlugInManager* manager) {
  // Cleared first, so that a failed probe leaves zeros and not the caller's old values.
  width = height = bitDepth = 0;
  if (path == nullptr || *path == 0)
    return false;
  Image image(path, manager);
  if (!image.Probe())
    return false;
  width = image.GetWidth();
  height = image.GetHeight();
  bitDepth = image.GetBitDepth();
  return true;
}

bool DecodeImageSource(const std::shared_ptr<Image>& image, CDIBHandle& out) {
  // Released at the start, so that the early returns below leave a null handle.
  out.Release();
  if (!image)
    return false;
  const ImageDecodeParams params = ImageNativeParams();
  try {
    if (image->GetFormatCode() == MakeFormatCode("TIFF")) {
      // Large TIFF pages decode band by band, so that no single decoder call holds the whole page.
      const int32_t height = image->GetHeight();
      // A height of zero or less would give no bands at all, so it is refused before a session is
      // opened.
      if (height <= 0 || !image->BeginDecode(params))
        return false;
      // Rounded up so that a short last band counts: 250 rows give 250 / 100 = 2, plus 1 for the
      // remaining 50, so 3 steps. 200 rows give exactly 2.
      const int32_t bands = height / kDecodeBandRows + (height % kDecodeBandRows != 0 ? 1 : 0);
      for (int32_t band = 0; band < bands; ++band) {
        if (!image->DecodeStep(kDecodeBandRows)) {
          // Once BeginDecode has succeeded, the session has to be ended on each way out: with true
          // after a failure, with false when all bands are in.
          image->EndDecode(true);
          return false;
        }
      }
      image->EndDecode(false);
    } else if (!image->DecodePage(params)) {
      return false;
    }
    // Both ways of decoding meet here, and the page is fetched after the session has ended.
    out = image->GetPageDIB();
  } catch (const std::exception&) {
    // A decode that throws (out of memory, a malformed picture) is a failed decode; a banded one
    // ends its session.
    image->EndDecode(true);
    out.Release();
    return false;
  }
  // A page without area counts as a failure, so callers that get true can rely on a width and
  // height above zero.
  if (!out.IsNull() && (out->GetWidth() <= 0 || out->GetHeight() <= 0))
    out.Release();
  return !out.IsNull();
}

bool LoadImageFileToDIB(const CString& path, CDIBHandle& out, CPlugInManager* manager, LPCWSTR developText) {
  out.Release();
  if (path.IsEmpty() || !IsSupportedImageFile(path.GetString(), manager))
    return false;
  std::shared_ptr<Image> image = MakeImageSource(path.GetString(), manager);
  // The text has to be on the image before DecodeImageSource runs, since the page is decoded once
  // and returned as it is.
  if (developText && *developText) image->SetDevelopText(developText);
  return DecodeImageSource(image, out);
}

bool LoadImageFileFitted(const CString& path, CDIBHandle& out, SIZE& box, CPlugInManager* manager,
                         LPCWSTR developText) {
  CDIBHandle page;
  if (!LoadImageFileToDIB(path, page, manager, developText))
    return false;
  return FitDIBInto(page, out, box, true);
}

// The full page is decoded into a local handle, so out receives either the fitted picture or, when
// the decode fails, null.
bool DecodeImageSourceFitted(const std::shared_ptr<Image>& image, CDIBHandle& out, SIZE& box) {
  CDIBHandle page;
  if (!DecodeImageSource(image, page)) {
    out.Release();
    return false;
  }
  return FitDIBInto(page, out, box, true);
}

// This one Image serves all of the item's thumbnail decodes. Probe does not use it:
// GetImageFileInfo opens a temporary Image for the path.
CImageInfo::CImageInfo(const CString& fullPath, CPlugInManager* manager)
    : CMediaInfo(fullPath), m_image(std::make_shared<Image>(fullPath.GetString(), manager)), m_pManager(manager) {
  m_nMediaType = TypeImage;
}

CImageInfo::~CImageInfo() = default;

std::u16string CImageInfo::GetDevelopText() const { return m_image ? m_image->GetDevelopText() : std::u16string(); }

// Rows are tried in order, then WMV, and whatever is left is called JPG. "TIFF File" gives TIF,
// "NEF File" gives an empty text, and both "JPEG File" and "WEBP File" give JPG.
CString CImageInfo::GetShortTypeName(const CString& shellTypeName) {
  for (const ImageTypeRow& row : kImageTypeRows)
    for (const char16_t* text : row.sought)
      if (text != nullptr && ImageTypeNameEndsWith(shellTypeName, text))
        return CString(row.shortName);
  if (ImageTypeNameEndsWith(shellTypeName, u"WMV") || shellTypeName.Find(u"Windows Media Audio/Video") >= 0)
    return CString(u"WMV");
  return CString(u"JPG");
}

// Built from the path alone, without asking the system: "a/photo.tif" gives "TIF File" and a name
// without a dot gives "File".
CString CImageInfo::GetShellTypeName(const CString& path) {
  CString name(path);
  // The folders are cut off first, so that a dot in a folder name is not taken for the start of
  // the extension.
  int slash = std::max(name.ReverseFind(u'/'), name.ReverseFind(u'\\'));
  if (slash >= 0)
    name = name.Mid(slash + 1);
  int dot = name.ReverseFind(u'.');
  if (dot < 0)
    return CString(u"File");
  CString extension = name.Mid(dot + 1);
  extension.MakeUpper();
  return extension + u" File";
}

// The caller must hold m_thumbnailMutex, as Probe and Validate do. It is a std::mutex and must not
// be taken a second time here. For a RAW type the short name is empty, so the text begins with the
// space.
void CImageInfo::UpdateTypeName() {
  m_strTypeName = GetShortTypeName(GetShellTypeName(m_strFullPath)) + u" " +
                  GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_IMAGE", u"Image");
}

CString CImageInfo::GetTypeName() const {
  std::lock_guard<std::mutex> lock(m_thumbnailMutex);
  return m_strTypeName;
}

// DrawImagePicture works from the handle returned here and does not hold the mutex while it draws.
CDIBHandle CImageInfo::GetThumbnailDIB() const {
  std::lock_guard<std::mutex> lock(m_thumbnailMutex);
  return m_thumbnail;
}

int32_t CImageInfo::GetThumbnailWidth() {
  std::lock_guard<std::mutex> lock(m_thumbnailMutex);
  return m_thumbnail.IsNull() ? 0 : m_thumbnail->GetWidth();
}

int32_t CImageInfo::GetThumbnailHeight() {
  std::lock_guard<std::mutex> lock(m_thumbnailMutex);
  return m_thumbnail.IsNull() ? 0 : m_thumbnail->GetHeight();
}

bool CImageInfo::Probe() {
  if (!CMediaInfo::Probe()) {
    // m_nChecked is set on failure alone. It makes the failed state show in the cell and turns
    // later validations away. After success it stays 0, because Validate still has to decode the
    // thumbnail.
    m_nChecked = 1;
    return false;
  }
  m_dDuration = kImageDuration;
  int32_t width = 0, height = 0, depth = 0;
  // A picture without area is treated like one that cannot be read, even if its probe succeeded.
  if (!GetImageFileInfo(m_strFullPath.GetString(), width, height, depth, m_pManager) || width <= 0 || height <= 0) {
    m_nState = StateUnsupported;
    m_nChecked = 1;
    return false;
  }
  m_nWidth = width;
  m_nHeight = height;
  m_nBitDepth = depth;
  // The mutex covers the type name too, since GetTypeName may be called from another thread.
  std::lock_guard<std::mutex> lock(m_thumbnailMutex);
  UpdateTypeName();
  return true;
}

// The base call decides whether there is work to do. Each return after it leaves m_nChecked at 1
// and a final state: ready, unsupported or missing.
bool CImageInfo::Validate(int refresh) {
  if (!CMediaInfo::Validate(refresh))
    return false;
  // A refresh follows a changed file: the page descriptions of the last read are stale.
  if (refresh)
    m_image->ReleaseDecoder(true);
  // The box is the picture area of the cell in its current layout, so the thumbnail is decoded at
  // the size it is drawn.
  SIZE box{m_rcPicture.right - m_rcPicture.left, m_rcPicture.bottom - m_rcPicture.top};
  CDIBHandle thumbnail;
  if (!DecodeImageSourceFitted(m_image, thumbnail, box)) {
    // Nothing of a failed decode is kept, and the file is not left open.
    m_image->ReleaseDecoder(false);
    // The file may have gone since the probe, so a failed decode looks again to tell a missing
    // file from an unsupported one.
    m_nState = FileExists() ? StateUnsupported : StateMissing;
    m_nChecked = 1;
    return false;
  }
  // Pages of 16 bits a channel are kept deep by the decoder; the bin draws and shares 8 bits.
  if (thumbnail->IsHighBitDepth()) {
    // An alpha channel that is opaque throughout carries nothing, so such a page becomes 24 bits;
    // other pages keep their alpha in 32 bits.
    CDIBHandle narrow = ConvertDIBFormat(thumbnail, IsDIBAlphaOpaque(thumbnail) ? DIB_FORMAT_BGR24 : DIB_FORMAT_BGRA32);
    if (narrow.IsNull()) {
      m_image->ReleaseDecoder(false);
      m_nState = StateUnsupported;
      m_nChecked = 1;
      return false;
    }
    thumbnail = narrow;
  }
  // The file may have changed its dimensions, so a refresh takes them from the image that was just
  // decoded.
  if (refresh) {
    m_dDuration = kImageDuration;
    m_nWidth = m_image->GetWidth();
    m_nHeight = m_image->GetHeight();
    m_nBitDepth = m_image->GetBitDepth();
  }
  // The item's own bitmap: the decoded DIB is not a GDI section that could be shared.
  HBITMAP bitmap = thumbnail->CreateHBITMAP();
  {
    std::lock_guard<std::mutex> lock(m_thumbnailMutex);
    if (refresh)
      UpdateTypeName();
    m_thumbnail = thumbnail;
    // A bitmap the item does not own must not be deleted. The new one was created above, so the
    // flag becomes true.
    if (m_hThumbnail != nullptr && m_bThumbnailOwned)
      DeleteObject(m_hThumbnail);
    m_hThumbnail = bitmap;
    m_bThumbnailOwned = true;
  }
  // Set after the thumbnail is stored, because drawing takes this state together with m_nChecked
  // as leave to use the picture.
  m_nState = StateReady;
  m_nChecked = 1;
  // The page descriptions stay; the decoded pixels are the thumbnail's business now.
  if (m_image->HasPageData(-1))
    m_image->ReleaseDecoder(false);
  return true;
}

CString CImageInfo::GetInfoText() {
  // A failed state has its own text, which replaces the details. An empty result means that there
  // was no failure to report.
  CString text = CAudioInfo::GetFailedInfoText(m_nState, m_strFileName);
  if (!text.IsEmpty())
    return text;
  text = GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_NAME", u"Name:") + u"\t";
  text.AppendFormat(u" %s\n", m_strFileName.GetString());
  text += GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_FILE_SIZE", u"File Size:") + u"\t";
  text.AppendFormat(u" %s\n", FormatFileSize(m_nFileSize, false).GetString());
  text += GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_DIMENSION", u"Dimensions:") + u"\t";
  text.AppendFormat(u" %dx%d", GetWidth(), GetHeight());
  return text;
}

// Called back by the composing methods with the item they run on. The cast holds because the calls
// that pass this function are made by CImageInfo methods on themselves.
void CImageInfo::DrawImagePicture(CMediaInfo* item, HDC dc, POINT offset) {
  CDIBHandle thumbnail = static_cast<CImageInfo*>(item)->GetThumbnailDIB();
  if (thumbnail.IsNull())
    return;
  RECT area = item->GetPictureArea();
  OffsetRect(&area, offset.x, offset.y);
  int w = thumbnail->GetWidth(), h = thumbnail->GetHeight();
  // Centres the thumbnail without scaling: in an area from 10 to 110, a width of 60 starts at (10
  // + 110 - 60) / 2 = 30, with 20 left on both sides.
  int x = (area.left + area.right - w) / 2, y = (area.top + area.bottom - h) / 2;
  RECT destination{x, y, x + w, y + h};
  DrawDIB(thumbnail, dc, destination, 0, GetMediaItemLook()->itemFrame);
}

void CImageInfo::DrawThumbnailItem(HDC dc, int scrollPos) {
  ComposeThumbnailItem(dc, scrollPos, DrawImagePicture, GetMediaItemLook()->imageIcon);
}

void CImageInfo::DrawListItem(HDC dc, int scrollPos) { ComposeListItem(dc, scrollPos, GetMediaItemLook()->imageIcon); }

void CImageInfo::RenderDragImage(HDC dc, int viewFlag, int itemCount) {
  ComposeDragImage(dc, viewFlag, itemCount, 1, DrawImagePicture, GetMediaItemLook()->imageIcon);
}
