// PNG data of known size decoded to the toolkit's pixels, for images that
// come from outside the program (loose files, archive members).  The
// toolkit's own PNG reader goes on reading after a short stream has ended
// and keeps its pixel buffer when the decoder gives up half-way; this one
// checks the chunk structure first, reads through a callback that fails at
// the end of the data, and frees everything on every failure.
#pragma once

#include "platform/fxtypes.h"

// The pixels as the toolkit keeps them (FXColor, red in the low byte),
// unpremultiplied, row by row.  The buffer comes from malloc, so that a
// toolkit image given it with IMAGE_OWNED frees it as its own.
struct png_pixels {
  FX::FXColor* data = nullptr;
  FXint width = 0;
  FXint height = 0;
};

// False, with `out` left empty and nothing allocated kept, when the data is
// not a whole, readable PNG image: a bad signature, IHDR not first, a chunk
// that runs past the data, no IEND, image data the decoder rejects, or a
// size that the compressed data cannot back.  Grey, palette, 16-bit and
// interlaced images come out as 8-bit RGBA, transparency as alpha.
bool decodePng(const void* data, FXuint size, png_pixels& out);
