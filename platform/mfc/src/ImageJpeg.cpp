// JPEG through libjpeg; decode errors jump back to the caller instead of ending the process.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "ImageCodec.h"
#include "atlimage.h"

#if __has_include(<jpeglib.h>)
// windows.h already has INT32; XMD_H keeps libjpeg from declaring it again.
#define XMD_H
#include <jpeglib.h>

namespace {

// mgr must stay the first member: libjpeg hands back a pointer to it, and OnJpegError casts that
// to JpegError to reach jump.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so it jumps to the setjmp in Decode.
void OnJpegError(j_common_ptr cinfo) { longjmp(((JpegError*)cinfo->err)->jump, 1); }
void OnJpegMessage(j_common_ptr) {}

const JDIMENSION kMaxSide = 32768;

// Plain C data only between setjmp and longjmp.
bool Decode(FILE* f, CImage& image) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof(cinfo));
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.output_message = OnJpegMessage;
  // Errors inside the libjpeg calls below land here. Because cinfo was zeroed, destroying it works
  // even if creation had not finished.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  // Blue, green, red is the byte order of a 24-bit DIB, so scanlines can be decoded straight into
  // it.
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width == 0 || cinfo.output_height == 0 || cinfo.output_width > kMaxSide ||
      cinfo.output_height > kMaxSide || cinfo.output_components != 3 ||
      !image.Create((int)cinfo.output_width, (int)cinfo.output_height, 24)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    // output_scanline advances with each row read; GetPixelAddress turns it into the right row of
    // the bottom-up DIB.
    JSAMPROW row = (JSAMPROW)image.GetPixelAddress(0, (int)cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

bool ImageDecodeJpeg(const std::string& path, CImage& image) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = Decode(f, image);
  std::fclose(f);
  // An error halfway leaves a partly filled bitmap, which is dropped here.
  if (!ok) image.Destroy();
  return ok;
}

#else

bool ImageDecodeJpeg(const std::string&, CImage&) { return false; }

#endif
