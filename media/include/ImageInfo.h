// CImageInfo: the media-bin item of a still image (type 3): size and bit depth read without
// decoding, a thumbnail decoded through the image plug-ins, a fixed duration of 4 seconds on the
// timeline and a short format name for the details dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "DibHandle.h"
#include "MediaInfo.h"

class CPlugInManager;
class Image;

class CImageInfo : public CMediaInfo {
 public:
  // Every image lasts this long when put on the timeline.
  static constexpr double kImageDuration = 4.0;

  // The image object is made at once; its file is opened only when first asked for something.
  // Without a manager the program-wide plug-in manager decodes.
  explicit CImageInfo(const CString& fullPath, CPlugInManager* manager = nullptr);
  ~CImageInfo() override;

  void RenderDragImage(HDC dc, int viewFlag, int itemCount) override;
  bool Probe() override;
  bool Validate(int refresh) override;
  // The thumbnail as a bitmap the item owns; null until validated.
  HBITMAP GetThumbnail() override { return m_hThumbnail; }
  CString GetInfoText() override;
  int32_t GetThumbnailWidth() override;
  int32_t GetThumbnailHeight() override;
  void DrawThumbnailItem(HDC dc, int scrollPos) override;
  void DrawListItem(HDC dc, int scrollPos) override;

  // A counted copy: the timeline's image element keeps it while the item refreshes.
  CDIBHandle GetThumbnailDIB() const;
  // Short format name, a blank and the word for image ("PNG Image"); empty until probed.
  CString GetTypeName() const;
  int32_t GetBitDepth() const { return m_nBitDepth; }
  const std::shared_ptr<Image>& GetImage() const { return m_image; }
  // The develop settings the photo is shown and produced with (typed settings XML); empty for none.
  std::u16string GetDevelopText() const;

  // The short format name found in a shell type name ("PNG File" gives "PNG"); empty for camera
  // RAW types, "JPG" when nothing matches.
  static CString GetShortTypeName(const CString& shellTypeName);
  // The shell's type name of a file of that name. There is no shell type registry here, so it is
  // the name every unregistered type gets: the upper-cased extension and " File".
  static CString GetShellTypeName(const CString& path);

 private:
  static void DrawImagePicture(CMediaInfo* item, HDC dc, POINT offset);
  void UpdateTypeName();

  CDIBHandle m_thumbnail;
  std::shared_ptr<Image> m_image;
  CString m_strTypeName;
  int32_t m_nBitDepth = 0;
  CPlugInManager* m_pManager;
  // The validating thread replaces the thumbnail while the UI thread draws or copies it.
  mutable std::mutex m_thumbnailMutex;
};

// The image helpers below decode through the plug-in host given, or without one the program's
// (CPlugInManager::GetInstance).

// A new image object for the path; its file is opened only when first asked for something.
std::shared_ptr<Image> MakeImageSource(LPCWSTR path, CPlugInManager* manager = nullptr);
// Whether the plug-in host takes the file as a still image: never a PDF; not when the decoder of
// its extension marks the format with flag 4 or 8; when the host probes files, whether a decoder
// reads it; otherwise whether its extension is known.
bool IsSupportedImageFile(LPCWSTR path, CPlugInManager* manager = nullptr);
// Width and height of the file's current page and its bit depth, read without decoding pixels;
// false when no decoder describes the file.
bool GetImageFileInfo(LPCWSTR path, int32_t& width, int32_t& height, int32_t& bitDepth,
                      CPlugInManager* manager = nullptr);
// Decodes the image's current page at its own size and depth (a TIFF band by band, 100 rows a
// band) and hands out the page's DIB; false when no DIB came out. The image keeps its page data
// until released.
bool DecodeImageSource(const std::shared_ptr<Image>& image, CDIBHandle& out);
// A supported still-image file decoded as DecodeImageSource does; false, with the handle left
// empty, for a missing, unsupported or undecodable file.
// With a develop text the picture is developed with it as it is decoded.
bool LoadImageFileToDIB(const CString& path, CDIBHandle& out, CPlugInManager* manager = nullptr,
                        LPCWSTR developText = nullptr);
// The file or the image decoded and fitted into the box (FitDIBInto with the aspect kept); the
// box becomes the size fitted to.
bool LoadImageFileFitted(const CString& path, CDIBHandle& out, SIZE& box, CPlugInManager* manager = nullptr,
                         LPCWSTR developText = nullptr);
bool DecodeImageSourceFitted(const std::shared_ptr<Image>& image, CDIBHandle& out, SIZE& box);
