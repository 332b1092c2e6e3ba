#include "platform/resources/resource_store.h"

#include "platform/files/fs_object.h"
#include "platform/files/fs_posix_directory.h"
#include "platform/resources/zip_archive.h"

#include <cstdint>
#include <new>

resource_open_function resourceOpener = openResource;

namespace {

FXString widen(const char* name) {
  FXString wide;
  for (const char* p = name; *p; ++p) wide.append(char16_t(static_cast<unsigned char>(*p)));
  return wide;
}

// A loose resource stays inside the program's folder.
bool stays_in_folder(const FXString& name) {
  if (name.isEmpty() || name.charAt(0) == u'/') return false;
  int32_t start = 0;
  while (start <= name.length()) {
    int32_t end = name.indexOf(u'/', start);
    if (end < 0) end = name.length();
    if (end - start == 2 && name.charAt(start) == u'.' && name.charAt(start + 1) == u'.') return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

FXString resourceArchivePath(const FXString& programPath) {
  const int32_t nameStart = programPath.lastIndexOf(u'/') + 1;
  if (programPath.isEmpty() || nameStart == programPath.length()) return FXString();
  const int32_t dot = programPath.lastIndexOf(u'.');
  // A dot that begins the file name makes it hidden; it starts no extension.
  if (dot > nameStart) return programPath.left(dot) + u".dat";
  return programPath + u".dat";
}

resource_store::resource_store(const FXString& programPath) : programPath_(programPath) {
  const int32_t slash = programPath.lastIndexOf(u'/');
  if (slash >= 0) folder_ = programPath.left(slash + 1);
}

resource_store::~resource_store() {
  if (archive_) archive_->destroy();
  if (archiveStream_) archiveStream_->destroy();
  archive_ = nullptr;
  archiveStream_ = nullptr;
}

fs_reader* resource_store::open(const char* name) {
  if (!name) return nullptr;
  const FXString wide = widen(name);
  if (!folder_.isEmpty() && stays_in_folder(wide)) {
    if (fs_reader* loose = fs_root()->open_path(folder_ + wide)) return loose;
  }
  return openArchiveMember(wide);
}

void resource_store::buildArchiveCache() {
  if (archive_) return;
  if (!archiveStream_) {
    // Without the program's own path both places would resolve against the
    // current folder, which is not the program's: look nowhere.
    if (programPath_.isEmpty()) return;
    const FXString besideProgram = resourceArchivePath(programPath_);
    fs_reader* stream = besideProgram.isEmpty() ? nullptr : fs_root()->open_path(besideProgram);
    if (!stream) stream = fs_root()->open_path(programPath_);
    if (!stream) return;
    archiveStream_ = stream;
  }
  // Kept whatever its state: an unreadable archive makes every look-up
  // fail, and only a failed allocation is tried again.
  archive_ = new (std::nothrow) zip_archive(archiveStream_);
}

fs_reader* resource_store::openArchiveMember(const FXString& name) {
  buildArchiveCache();
  if (!archive_) return nullptr;
  return archive_->open_path(name);
}

resource_store& processResourceStore() {
  static resource_store store(fs_module_path());
  return store;
}

fs_reader* openResource(const char* name) { return processResourceStore().open(name); }

fs_reader* openArchiveMember(const FXString& name) { return processResourceStore().openArchiveMember(name); }

unsigned char* readResource(const char* name, FXuint* size) {
  if (size) *size = 0;
  fs_ptr<fs_reader> stream(resourceOpener(name));
  fs_sized* sized = fs_as<fs_sized>(stream.get());
  if (!sized) return nullptr;
  const uint64_t total = sized->size();
  if (stream->failed() || total == 0 || total > resourceSizeLimit) return nullptr;
  auto* buffer = new (std::nothrow) unsigned char[total];
  if (!buffer) return nullptr;
  fs_read_exact(stream.get(), buffer, static_cast<uint32_t>(total));
  // One read past the stated size: an archive member then compares its
  // checksum, so that damaged data is refused instead of handed on.
  unsigned char after;
  stream->read(&after, 1);
  if (stream->failed()) {
    delete[] buffer;
    return nullptr;
  }
  if (size) *size = static_cast<FXuint>(total);
  return buffer;
}
