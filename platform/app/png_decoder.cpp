#include "platform/app/png_decoder.h"

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <png.h>

namespace {

constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A chunk: 4-byte big-endian length, 4-byte type, the data, 4-byte CRC.
namespace chunk {
constexpr uint32_t header_size = 8;
constexpr uint32_t crc_size = 4;
constexpr uint32_t ihdr_length = 13;
constexpr uint32_t max_length = 0x7FFFFFFF;  // PNG lengths are 31-bit
}  // namespace chunk

// Deflate cannot expand data by more than this factor: each byte of its
// output takes at least a little under one bit in the best case (a 258-byte
// match in one bit each for length and distance codes, 1032:1).
constexpr uint64_t deflateMaxRatio = 1032;

// An X pixmap has at most 32,767 pixels each way; the toolkit makes one of
// every image it draws.
constexpr png_uint_32 maxSide = 32767;

uint32_t be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool chunkIs(const unsigned char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// The signature, then IHDR, then chunks that each lie inside the data, up
// to IEND.  Gives the total length of the image data chunks: what the
// compressed image can be at most.  Each step moves at least 12 bytes on,
// so the walk ends.
bool chunksAreWhole(const unsigned char* data, uint64_t size, uint64_t& imageData) {
  imageData = 0;
  if (size < sizeof pngSignature || std::memcmp(data, pngSignature, sizeof pngSignature) != 0) return false;
  uint64_t at = sizeof pngSignature;
  bool first = true;
  while (at + chunk::header_size + chunk::crc_size <= size) {
    const uint32_t length = be32(data + at);
    const unsigned char* type = data + at + 4;
    if (length > chunk::max_length || at + chunk::header_size + length + chunk::crc_size > size) return false;
    if (first && (!chunkIs(type, "IHDR") || length != chunk::ihdr_length)) return false;
    first = false;
    if (chunkIs(type, "IDAT")) imageData += length;
    if (chunkIs(type, "IEND")) return true;
    at += chunk::header_size + length + chunk::crc_size;
  }
  return false;
}

struct memoryInput {
  const unsigned char* data;
  uint64_t size;
  uint64_t at;
};

// The decoder's reads end at the end of the data, with an error.
void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<memoryInput*>(png_get_io_ptr(png));
  if (length > in->size - in->at) png_error(png, "the PNG data ends early");
  std::memcpy(out, in->data + in->at, length);
  in->at += length;
}

// Without a message on the standard error stream: a damaged image is an
// ordinary failure here.
void failQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warnQuietly(png_structp, png_const_charp) {}

// What a decoding allocates, freed by the caller when the decoder jumps
// back out of the middle of its work.
struct decodeState {
  FX::FXColor* pixels = nullptr;
  png_bytep* rows = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
};

// The bytes of the image's rows before filtering, at the least: the pixels'
// bits, without the filter bytes and the padding of the rows.
bool sizeIsBacked(png_structp png, png_infop info, uint64_t imageData) {
  const uint64_t pixels = uint64_t(png_get_image_width(png, info)) * png_get_image_height(png, info);
  const uint64_t bitsPerPixel = uint64_t(png_get_channels(png, info)) * png_get_bit_depth(png, info);
  if (pixels == 0 || bitsPerPixel == 0) return false;
  return pixels <= imageData * deflateMaxRatio * 8 / bitsPerPixel;
}

// Runs the decoder; every error of libpng comes back here as false.  The
// state lives in the caller, so nothing it holds is lost by the jump.
bool runDecoder(png_structp png, png_infop info, uint64_t imageData, decodeState& state) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, maxSide, maxSide);
  png_read_info(png, info);
  if (!sizeIsBacked(png, info, imageData)) return false;

  const int colorType = png_get_color_type(png, info);
  // Palette, grey below 8 bits and a transparent colour become 8-bit
  // channels with alpha; 16-bit channels keep their high byte.
  png_set_expand(png);
  png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  state.width = png_get_image_width(png, info);
  state.height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != png_size_t(state.width) * 4) return false;
  state.pixels = static_cast<FX::FXColor*>(std::malloc(size_t(state.width) * state.height * sizeof(FX::FXColor)));
  state.rows = static_cast<png_bytep*>(std::malloc(size_t(state.height) * sizeof(png_bytep)));
  if (!state.pixels || !state.rows) return false;
  for (png_uint_32 y = 0; y < state.height; ++y)
    state.rows[y] = reinterpret_cast<png_bytep>(state.pixels + size_t(y) * state.width);
  png_read_image(png, state.rows);
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool decodePng(const void* data, FXuint size, png_pixels& out) {
  out = png_pixels();
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint64_t imageData = 0;
  if (!bytes || !chunksAreWhole(bytes, size, imageData)) return false;

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, warnQuietly);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  memoryInput input{bytes, size, 0};
  png_set_read_fn(png, &input, readFromMemory);
  decodeState state;
  const bool decoded = runDecoder(png, info, imageData, state);
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(state.rows);
  if (!decoded) {
    std::free(state.pixels);
    return false;
  }
  out.data = state.pixels;
  out.width = static_cast<FXint>(state.width);
  out.height = static_cast<FXint>(state.height);
  return true;
}
