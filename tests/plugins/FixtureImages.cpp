/*
 * Makes small pictures with known pixels and writes or reads them as PNG, JPEG, TIFF, WebP, GIF
 * and BMP by calling the format libraries directly; BMP is built by hand and has no reader here.
 * Pixels travel in FixturePixels, top row first: rgba holds four bytes a pixel, wide holds three
 * 16-bit samples, and each pattern maker fills one of them. The readers deliver RGBA whatever the
 * file held. The palette PNG and the GIF writer take only sizes and frame counts from their input
 * and make their own colours. No state is kept between calls.
 */
#include "FixtureImages.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>

// Red rises from left to right and green from top to bottom, each from 0 to 255, so a flipped or
// swapped picture shows. With a width of 10, x = 3 gives 3 * 255 / 9 = 85. A side of one pixel
// would divide by zero, so the divisor is held at 1.
FixturePixels MakeFixturePattern(int width, int height, int seed, bool alpha) {
  FixturePixels p;
  p.width = width;
  p.height = height;
  p.rgba.resize(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* q = &p.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      q[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
      q[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
      // Only blue depends on the seed. For x = 2, y = 1 and seed 3 it is 14 + 13 + 120 = 147;
      // larger sums wrap at 256.
      q[2] = uint8_t((x * 7 + y * 13 + seed * 40) & 0xFF);
      // Alpha rises along the diagonal, from 0 at the top left to 255 at the bottom right. In a
      // 10x6 picture, x = 4 and y = 3 give 7 * 255 / 14 = 127.
      q[3] = alpha ? uint8_t((x + y) * 255 / (width + height - 2 > 0 ? width + height - 2 : 1)) : 255;
    }
  return p;
}

// Fills wide and leaves rgba empty, which is how the TIFF writer recognises a 16-bit page. The
// factors put data in the low bytes too, so a reduction to 8 bits changes the samples. Products
// wrap at 65536: x = 24 gives 65544, stored as 8 plus the seed.
FixturePixels MakeFixturePattern16(int width, int height, int seed) {
  FixturePixels p;
  p.width = width;
  p.height = height;
  p.wide.resize(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint16_t* q = &p.wide[(size_t(y) * size_t(width) + size_t(x)) * 3];
      q[0] = uint16_t(x * 2731 + seed);
      q[1] = uint16_t(y * 4099 + 1);
      q[2] = uint16_t(x * y * 257 + 3);
    }
  return p;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFixtureFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFixtureFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// ---- PNG ----
bool WriteFixturePng(const std::string& path, const FixturePixels& pixels, bool alpha, bool palette) {
  png_image image;
  // libpng's simplified interface expects a cleared structure with the version set before the
  // first call.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(pixels.width);
  image.height = uint32_t(pixels.height);
  if (palette) {
    // Indices into a palette of the first 16 colours of the pattern (with alpha when asked).
    std::vector<uint8_t> colormap(16 * 4), indices(size_t(pixels.width) * size_t(pixels.height));
    for (int i = 0; i < 16; ++i) {
      // The colours come from these formulas, not from the pixels passed in. Entry 3, for
      // instance, is 48, 207, 15 with alpha 51, or 255 when alpha is not wanted.
      colormap[size_t(i) * 4] = uint8_t(i * 16);
      colormap[size_t(i) * 4 + 1] = uint8_t(255 - i * 16);
      colormap[size_t(i) * 4 + 2] = uint8_t(i * 5);
      colormap[size_t(i) * 4 + 3] = alpha ? uint8_t(i * 17) : 255;
    }
    // 7 and 16 have no common factor, so each run of 16 pixels uses every palette entry once: 0,
    // 7, 14, 5 and so on.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i * 7) % 16);
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    image.colormap_entries = 16;
    return png_image_write_to_file(&image, path.c_str(), 0, indices.data(), 0, colormap.data()) != 0;
  }
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<uint8_t> data;
  // Steps through four-byte pixels and copies four or three bytes of each, to match the format
  // chosen above. The row stride of 0 in the write call means rows without padding.
  for (size_t i = 0; i < pixels.rgba.size(); i += 4)
    data.insert(data.end(), pixels.rgba.begin() + long(i), pixels.rgba.begin() + long(i) + (alpha ? 4 : 3));
  return png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr) != 0;
}

bool DecodeFixturePng(const std::string& path, FixturePixels& out) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set after the header has been read and before PNG_IMAGE_SIZE, which works out the buffer size
  // from the format.
  image.format = PNG_FORMAT_RGBA;
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

// ---- JPEG ----
bool WriteFixtureJpeg(const std::string& path, const FixturePixels& pixels) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct jpeg;
  jpeg_error_mgr error;
  // The error handler has to be in place before the compressor is created, because creating it can
  // already report errors.
  jpeg.err = jpeg_std_error(&error);
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, file);
  jpeg.image_width = JDIMENSION(pixels.width);
  jpeg.image_height = JDIMENSION(pixels.height);
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. The quality comes after
  // them, or they would overwrite it.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 90, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  std::vector<uint8_t> row(size_t(pixels.width) * 3);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop. Each row is
  // repacked from four bytes a pixel to three, dropping alpha.
  while (jpeg.next_scanline < jpeg.image_height) {
    for (int x = 0; x < pixels.width; ++x)
      memcpy(&row[size_t(x) * 3], &pixels.rgba[(size_t(jpeg.next_scanline) * size_t(pixels.width) + size_t(x)) * 4], 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&jpeg, rows, 1);
  }
  // Finishing writes out the last buffered data, so it must come before the file is closed.
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  fclose(file);
  return true;
}

bool DecodeFixtureJpeg(const std::string& path, FixturePixels& out) {
  std::vector<uint8_t> bytes = ReadFixtureFile(path);
  jpeg_decompress_struct jpeg;
  jpeg_error_mgr error;
  jpeg.err = jpeg_std_error(&error);
  jpeg_create_decompress(&jpeg);
  // The decompressor reads straight from this vector, which must stay alive and unchanged until
  // decompression has finished.
  jpeg_mem_src(&jpeg, bytes.data(), (unsigned long)bytes.size());
  jpeg_read_header(&jpeg, TRUE);
  // Reading the header sets a default output colour space, so the override goes between it and the
  // start. JCS_EXT_RGBA is an extension of libjpeg-turbo that delivers four bytes a pixel.
  jpeg.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&jpeg);
  out.width = int(jpeg.output_width);
  out.height = int(jpeg.output_height);
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  while (jpeg.output_scanline < jpeg.output_height) {
    JSAMPROW row = &out.rgba[size_t(jpeg.output_scanline) * size_t(out.width) * 4];
    jpeg_read_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  return true;
}

// ---- TIFF ----
bool WriteFixtureTiff(const std::string& path, const std::vector<FixturePixels>& pages, bool bigEndian) {
  // In libtiff's mode string the b stands for big-endian, not binary, and the l for little-endian.
  TIFF* tiff = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
  if (!tiff) return false;
  for (const FixturePixels& page : pages) {
    bool wide = !page.wide.empty();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, wide ? 16 : 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(page.height));
    if (pages.size() > 1) TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    for (int y = 0; y < page.height; ++y) {
      if (wide) {
        // Row y covers samples y * width * 3 up to (y + 1) * width * 3; with a width of 12, row 1
        // is samples 36 to 71. The copy is needed because libtiff may swap bytes inside the buffer
        // when the file's byte order differs from the machine's.
        std::vector<uint16_t> row(page.wide.begin() + long(y) * page.width * 3, page.wide.begin() + long(y + 1) * page.width * 3);
        if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0) return false;
      } else {
        std::vector<uint8_t> row(size_t(page.width) * 3);
        for (int x = 0; x < page.width; ++x)
          memcpy(&row[size_t(x) * 3], &page.rgba[(size_t(y) * size_t(page.width) + size_t(x)) * 4], 3);
        if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0) return false;
      }
    }
    // Ends the page and starts an empty directory, which is why all fields are set again for each
    // page.
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
  return true;
}

bool DecodeFixtureTiffPage(const std::string& path, int page, FixturePixels& out) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return false;
  // A failure is only noted here, so that the file is still closed below. The pixels in out count
  // only when the function returns true.
  bool ok = TIFFSetDirectory(tiff, tdir_t(page)) != 0;
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  std::vector<uint32_t> raster(size_t(width) * height);
  // Asks for the top row first; libtiff's plain RGBA reader would put the bottom row first. Each
  // pixel comes packed in one 32-bit value, taken apart by the macros below.
  ok = ok && TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1);
  TIFFClose(tiff);
  out.width = int(width);
  out.height = int(height);
  out.rgba.resize(raster.size() * 4);
  for (size_t i = 0; i < raster.size(); ++i) {
    out.rgba[i * 4] = uint8_t(TIFFGetR(raster[i]));
    out.rgba[i * 4 + 1] = uint8_t(TIFFGetG(raster[i]));
    out.rgba[i * 4 + 2] = uint8_t(TIFFGetB(raster[i]));
    out.rgba[i * 4 + 3] = uint8_t(TIFFGetA(raster[i]));
  }
  return ok;
}

// ---- WebP ----
bool WriteFixtureWebp(const std::string& path, const FixturePixels& pixels, bool alpha) {
  uint8_t* output = nullptr;
  size_t size;
  if (alpha) {
    // Lossless, so visible pixels come back exactly. With its default settings libwebp may still
    // change the colour under fully transparent pixels, such as the pattern's top-left one.
    size = WebPEncodeLosslessRGBA(pixels.rgba.data(), pixels.width, pixels.height, pixels.width * 4, &output);
  } else {
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < pixels.rgba.size(); i += 4) rgb.insert(rgb.end(), pixels.rgba.begin() + long(i), pixels.rgba.begin() + long(i) + 3);
    // Lossy at quality 80, so a comparison with the source pixels needs a tolerance.
    size = WebPEncodeRGB(rgb.data(), pixels.width, pixels.height, pixels.width * 3, 80, &output);
  }
  if (!size) return false;
  // The encoder allocated the output and the caller owns it. The result is kept in ok so that the
  // buffer is freed even when writing fails.
  bool ok = WriteFixtureFile(path, std::vector<uint8_t>(output, output + size));
  WebPFree(output);
  return ok;
}

bool DecodeFixtureWebp(const std::string& path, FixturePixels& out) {
  std::vector<uint8_t> bytes = ReadFixtureFile(path);
  uint8_t* data = WebPDecodeRGBA(bytes.data(), bytes.size(), &out.width, &out.height);
  if (!data) return false;
  out.rgba.assign(data, data + size_t(out.width) * size_t(out.height) * 4);
  WebPFree(data);
  return true;
}

// ---- GIF ----
bool WriteFixtureGif(const std::string& path, const std::vector<FixturePixels>& frames) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  GifColorType colors[16];
  for (int i = 0; i < 16; ++i) colors[i] = GifColorType{uint8_t(i * 16), uint8_t(255 - i * 8), uint8_t(i * 3)};
  // giflib requires the number of colours to be a power of two.
  ColorMapObject* map = GifMakeMapObject(16, colors);
  // There must be at least one frame, and the first one sets the size for all of them.
  int width = frames[0].width, height = frames[0].height;
  // Selects GIF89a, the version that has graphics control blocks. It has to be chosen before the
  // screen descriptor writes the header.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, width, height, 4, 0, map) == GIF_OK;
  for (size_t f = 0; f < frames.size() && ok; ++f) {
    // The delay is in hundredths of a second, so 10 is a tenth. The block applies to the image
    // that follows it and is therefore written before the image descriptor.
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, 10, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = 0; y < height && ok; ++y) {
      // The frame number shifts the pattern by 5 entries, so neighbouring frames differ. For x =
      // 2, y = 1 in frame 1 the index is 2 + 3 + 5 = 10.
      for (int x = 0; x < width; ++x) row[size_t(x)] = GifPixelType((x + y * 3 + int(f) * 5) % 16);
      ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  return ok;
}

bool DecodeFixtureGifFrame(const std::string& path, int frame, FixturePixels& out) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif || DGifSlurp(gif) != GIF_OK || frame >= gif->ImageCount) return false;
  const SavedImage& image = gif->SavedImages[frame];
  // A frame's own colour table takes precedence over the one shared by the whole file.
  ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  out.width = image.ImageDesc.Width;
  out.height = image.ImageDesc.Height;
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  for (size_t i = 0; i < size_t(out.width) * size_t(out.height); ++i) {
    const GifColorType& c = map->Colors[image.RasterBits[i]];
    out.rgba[i * 4] = c.Red;
    out.rgba[i * 4 + 1] = c.Green;
    out.rgba[i * 4 + 2] = c.Blue;
    // Alpha is fixed at opaque: transparent colours are not looked up, and the frame is not drawn
    // over earlier ones.
    out.rgba[i * 4 + 3] = 255;
  }
  DGifCloseFile(gif, &error);
  return true;
}

// ---- BMP (24-bit, bottom-up) ----
bool WriteFixtureBmp(const std::string& path, const FixturePixels& pixels) {
  // BMP rows are padded to a multiple of four bytes. Ten pixels take 30 bytes, and (30 + 3) & ~3
  // gives 32.
  uint32_t stride = uint32_t((pixels.width * 3 + 3) & ~3);
  uint32_t imageSize = stride * uint32_t(pixels.height);
  // 54 is the 14-byte file header plus the 40-byte info header. Starting from zeros takes care of
  // the row padding and of the header fields not set below, such as compression.
  std::vector<uint8_t> bytes(54 + imageSize, 0);
  // Copies bytes because some offsets, such as 2, are not aligned for a 32-bit store. The format
  // wants little-endian values, which a little-endian host provides as they are.
  auto put32 = [&](size_t at, uint32_t v) { memcpy(&bytes[at], &v, 4); };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, uint32_t(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(pixels.width));
  put32(22, uint32_t(pixels.height));
  // Planes and bits per pixel are 16-bit fields; setting the low byte is enough because the high
  // byte is already 0.
  bytes[26] = 1;
  bytes[28] = 24;
  put32(34, imageSize);
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      const uint8_t* s = &pixels.rgba[(size_t(y) * size_t(pixels.width) + size_t(x)) * 4];
      // A positive height means the bottom row is stored first, so with six rows, row 0 lands in
      // position 5. The samples below go in as blue, green, red.
      uint8_t* d = &bytes[54 + size_t(pixels.height - 1 - y) * stride + size_t(x) * 3];
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  return WriteFixtureFile(path, bytes);
}
