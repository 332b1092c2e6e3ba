#include "platform/resources/message_catalog.h"

#include "common/little_endian.h"
#include "platform/files/fs_object.h"
#include "platform/resources/resource_store.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

// UTF-16 texts are used in place, as the file stores them.
static_assert(std::endian::native == std::endian::little, "the catalog's texts are UTF-16LE");

message_catalog messageCatalog;
const void* (&catalogMessages)[catalogMessageCount] = messageCatalog.messages;

namespace {

bool read_all(fs_reader* stream, void* buffer, uint32_t count) {
  return fs_read_exact(stream, buffer, count) == count && !stream->failed();
}

// Where the last text of each kind can end: a text that starts at or
// before the last terminator of its kind has one after it.
struct terminators {
  int64_t last16 = -1;  // the last 16-bit zero at an even offset
  int64_t last8 = -1;   // the last zero byte
};

terminators find_terminators(const unsigned char* data, uint32_t size) {
  terminators t;
  for (int64_t i = int64_t(size & ~1u) - 2; i >= 0; i -= 2) {
    if (data[i] == 0 && data[i + 1] == 0) {
      t.last16 = i;
      break;
    }
  }
  for (int64_t i = int64_t(size) - 1; i >= 0; --i) {
    if (data[i] == 0) {
      t.last8 = i;
      break;
    }
  }
  return t;
}

bool load_process_catalog() {
  fs_ptr<fs_reader> stream(resourceOpener("qv.msg"));
  if (stream && loadMessageCatalog(messageCatalog, stream.get())) return true;
  // No text can be shown yet: there is no catalog to take it from.
  std::fprintf(stderr, "%s: cannot load the message catalog \"qv.msg\"\n", program_invocation_short_name);
  std::fflush(stderr);
  std::_Exit(3);
}

}  // namespace

bool loadMessageCatalog(message_catalog& catalog, fs_reader* stream) {
  if (!stream || catalog.data) return false;
  unsigned char header[catalogHeaderSize];
  if (!read_all(stream, header, catalogHeaderSize)) return false;
  if (read_le32(header) != catalogMessageCount) return false;
  const uint32_t size = read_le32(header + 4);
  // A stream that knows its size bounds the data block before anything is
  // allocated for it (an archive member's size is one its data backs).
  if (size > resourceSizeLimit) return false;
  if (fs_sized* sized = fs_as<fs_sized>(stream)) {
    const uint64_t total = sized->size();
    if (stream->failed() || uint64_t(catalogDataStart) + size > total) return false;
  }

  std::unique_ptr<unsigned char[]> offsets(new (std::nothrow) unsigned char[catalogOffsetsSize]);
  if (!offsets || !read_all(stream, offsets.get(), catalogOffsetsSize)) return false;
  std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[size ? size : 1]);
  if (!data || !read_all(stream, data.get(), size)) return false;
  // One read past the end: a catalog from an archive then compares its
  // checksum.
  unsigned char after;
  stream->read(&after, 1);
  if (stream->failed()) return false;

  const terminators ends = find_terminators(data.get(), size);
  for (uint32_t id = 0; id < catalogMessageCount; ++id) {
    const uint32_t offset = read_le32(offsets.get() + 4 * id);
    const bool fits =
        catalogMessageIs8Bit(id) ? int64_t(offset) <= ends.last8 : (offset & 1) == 0 && int64_t(offset) <= ends.last16;
    if (!fits) return false;
  }

  catalog.data = data.release();
  catalog.dataSize = size;
  for (uint32_t id = 0; id < catalogMessageCount; ++id)
    catalog.messages[id] = catalog.data + read_le32(offsets.get() + 4 * id);
  return true;
}

void freeMessageCatalog(message_catalog& catalog) {
  delete[] catalog.data;
  catalog = message_catalog();
}

void initMessageCatalog() {
  static const bool loaded = load_process_catalog();
  (void)loaded;
}

const char16_t* catalogText(const message_catalog& catalog, FXuint id) {
  if (id >= catalogMessageCount || catalogMessageIs8Bit(id) || !catalog.messages[id]) return u"";
  return static_cast<const char16_t*>(catalog.messages[id]);
}

const char* catalogText8(const message_catalog& catalog, FXuint id) {
  if (id >= catalogMessageCount || !catalogMessageIs8Bit(id) || !catalog.messages[id]) return "";
  return static_cast<const char*>(catalog.messages[id]);
}

const char16_t* catalogText(FXuint id) {
  initMessageCatalog();
  return catalogText(messageCatalog, id);
}

const char* catalogText8(FXuint id) {
  initMessageCatalog();
  return catalogText8(messageCatalog, id);
}

FXString catalogString(FXuint id) {
  if (!catalogMessageIs8Bit(id)) return FXString(catalogText(id));
  FXString text;
  for (const char* p = catalogText8(id); *p; ++p) text.append(char16_t(static_cast<unsigned char>(*p)));
  return text;
}
