// The CPU kernels that stand in for compiled pixel shaders. A shader file names its kernel; the
// renderer runs the kernel on rows of the draw transform's output, giving it the constant buffer,
// the transform's inputs (as far as the transform asked for them) and the draw info's resource
// textures. Pixels are premultiplied B, G, R, A floats in 0..1.
#pragma once

#include <cstdint>

#include "d2dbasetypes.h"

struct OrvaneShaderRow {
  const uint8_t* constants;  // exactly the kernel's constant size
  D2D1_RECT_L bounds;        // the extent of input 0 (shaders see texture coordinates against it)
  int x, y, count;           // the pixels to write: x .. x + count - 1 of row y
  const float* in;           // input 0 at those pixels
  float* out;                // the output at those pixels (a kernel writes every one)
  const void* state;         // the renderer's own

  // Input `index` at pixel (px, py): transparent outside the rectangle the transform asked of that
  // input (MapOutputRectToInputRects) and outside the input's extent.
  const float* Input(UINT32 index, int px, int py) const;
  D2D1_RECT_L InputBounds(UINT32 index) const;
  // Pixels px .. px + n - 1 of row py of input `index` in place (4 floats each), when the
  // rectangle the transform asked of that input holds them all; null otherwise.
  const float* InputSpan(UINT32 index, int px, int py, int n) const;
  // The texels of texture slot `slot` as floats, `channels` (1 or 4) per texel, rows top first;
  // null for a missing texture.
  const float* Texels(UINT32 slot, UINT32* width, UINT32* height, UINT32* channels) const;
  // The same texels as the bytes they were made from, for a texture of 8-bit channels (each
  // float texel is its byte times 1 / 255); null otherwise.
  const uint8_t* TexelBytes(UINT32 slot, UINT32* width, UINT32* height, UINT32* channels) const;
  // Pixels px .. px + n - 1 of row py of input `index` as the kernel's own conversion made them
  // (OrvaneShaderKernel::convert), once per drawing: plane 0 of pixel px, plane k `*planeStride`
  // floats further. Null when the input is not converted or does not hold those pixels.
  const float* ConvertedInput(UINT32 index, int px, int py, int n, size_t* planeStride) const;
  // Texture slot `slot` (slots 0 .. inputs - 1 are the inputs, resource textures follow) at the
  // normalised coordinates (u, v), edges clamped; a one-channel texture gives (value, 0, 0, 1).
  // Sample uses the texture's own filter; a missing texture gives zeros.
  void Sample(UINT32 slot, float u, float v, float out[4]) const;
  void SamplePoint(UINT32 slot, float u, float v, float out[4]) const;
  void SampleLinear(UINT32 slot, float u, float v, float out[4]) const;
};

struct OrvaneShaderKernel {
  const char* name;       // as a shader descriptor names it ("kernel <name>")
  UINT32 constantSize;    // the constant buffer it reads, in bytes
  UINT32 inputCount;      // the draw transform's inputs it reads
  void (*shade)(const OrvaneShaderRow& row);
  // Optional: inputs (bit i for input i) that rows read several times over (neighbours a few
  // rows apart), converted once per drawing over what the transform asked of them: `convert`
  // turns n pixels into `convertedPlanes` planes, plane k at out + k * planeStride. Rows read
  // them through ConvertedInput.
  UINT32 convertedInputs = 0;
  UINT32 convertedPlanes = 0;
  void (*convert)(const float* bgra, int n, float* out, size_t planeStride) = nullptr;
  // Optional: a band of consecutive rows at once, top first (`count` of them), for kernels that
  // share work between neighbouring rows. Each row gets the same pixels `shade` gives it.
  void (*shadeRows)(const OrvaneShaderRow* rows, int count) = nullptr;
  // Optional: inputs (bit i for input i, past input 0) whose colour the kernel reads only as its
  // luminance (0.299 r + 0.587 g + 0.114 b of the straight colour). The renderer may hand such
  // an input over as a grey of that luminance, with its alpha, worked out more cheaply (a blur
  // of the luminance instead of the colour). Such an input that the kernel also converts
  // (convertedInputs) it reads through ConvertedInput only: the renderer may then hand it over
  // with its extent but without its pixels.
  UINT32 lumaInputs = 0;
  // Optional: converted inputs (bit i, past input 0) that the kernel reads only through
  // ConvertedInput, its reads all within what its transform asked of them: the renderer may
  // then hand such an input over with its extent but without its pixels, converting its rows as
  // they are made (a blur's).
  UINT32 convertedOnlyInputs = 0;
  // Optional: the rows of each band handed to shadeRows (0: 16). A kernel whose band first works
  // over rows around it (stages that each read the last one's neighbours) does that extra work
  // once per band, so it takes fewer, taller bands.
  UINT32 bandRows = 0;
  // Optional, for a luminance input the kernel converts: the same conversion of n grey pixels
  // handed over as their luminance and alpha only (two floats a pixel, each next pixel 4 floats
  // on), giving what `convert` gives of the pixels (l, l, l, a). The renderer then converts a
  // blur of the luminance without making its grey pixels.
  void (*convertLumaAlpha)(const float* lumaAlpha, int n, float* out, size_t planeStride) = nullptr;
  // Optional: the pixels `shade` gives, written as their luminance (0.299 r + 0.587 g + 0.114 b of
  // the premultiplied colour, as a luminance input's hand-over works it out) and alpha, two
  // floats a pixel at row.out (pixel i at out + 2 i). The renderer may draw the transform so when
  // what reads it reads only that: a scale of it handed to a luminance input that its reader
  // converts from luminance and alpha (convertLumaAlpha).
  void (*shadeLumaAlpha)(const OrvaneShaderRow& row) = nullptr;
  // Optional: true when the kernel reads input 0 only at the pixels of the row it shades, and
  // reads them all before it writes any (for a row, its pixels at row.in). The renderer may then
  // draw it over input 0's own pixels when nothing else reads them afterwards.
  bool drawsOverInput0 = false;
};

// Makes a kernel known to shader descriptors (the program's own kernels are built in). False for
// an incomplete kernel or a name already taken by a different kernel; registering the same kernel
// again is true.
bool OrvaneD2DRegisterShaderKernel(const OrvaneShaderKernel& kernel);
