// The layout of the message catalog file "qv.msg", shared by the loader and
// by the build tool that writes the file.  Plain C++ only: the build tool
// includes it without the rest of the platform.
//
// File layout, all numbers little-endian:
//   u32 message count (always catalogMessageCount)
//   u32 size of the data block in bytes
//   u32 offset of each message's text from the start of the data block
//   the data block
// A message is a UTF-16LE text ending with a 16-bit zero at an even offset,
// or, for the few ids catalogMessageIs8Bit names, an 8-bit text ending with
// a zero byte.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t catalogMessageCount = 1631;
inline constexpr std::uint32_t catalogHeaderSize = 8;
inline constexpr std::uint32_t catalogOffsetsSize = 4 * catalogMessageCount;
// Where the data block starts in the file.
inline constexpr std::uint32_t catalogDataStart = catalogHeaderSize + catalogOffsetsSize;

// The id alone decides how a message is stored: these hold code-page names,
// locale names, a web address and a flag, which are used as 8-bit text.
inline constexpr std::uint16_t catalog8BitIds[] = {173, 202, 203, 204, 205, 206,  207,  208,
                                                   283, 284, 286, 288, 804, 1375, 1439, 1533};

constexpr bool catalogMessageIs8Bit(std::uint32_t id) {
  for (std::uint16_t eight : catalog8BitIds)
    if (eight == id) return true;
  return false;
}
