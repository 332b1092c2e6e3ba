/*
 * Lists a local folder with readdir and statx, or stands on one named entry, keeping the current
 * entry's shown name, raw bytes and statx record for the accessors. A folder iterator is
 * positioned by advance(), which the constructor calls once and next() calls after; the one-entry
 * form fills the same fields once and has no DIR, so next() moves it to FE_END. Times are
 * converted when asked, against a DOS-epoch value computed once per iterator.
 */
#include "platform/files/fs_find_iterator.h"

#include "platform/files/fs_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

// STATX_BTIME adds the creation time; stx_mask later tells whether the file system supplied it.
constexpr unsigned wanted_fields = STATX_BASIC_STATS | STATX_BTIME;

// Follows symbolic links, so that a link to a folder lists as a folder; a
// dangling link shows as itself.
bool stat_entry(int dirfd, const char* name, struct statx& st) {
  if (::statx(dirfd, name, 0, wanted_fields, &st) == 0) return true;
  const int err = errno;
  if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW, wanted_fields, &st) == 0) return true;
  // Restores the followed lookup's error, so callers testing errno see that one rather than the
  // no-follow attempt's.
  errno = err;
  return false;
}

bool folder_exists(const std::string& folder) {
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

fs_find_iterator::fs_find_iterator(const std::string& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    dir_ = ::fdopendir(fd);
    // If fdopendir fails the descriptor is still ours to close; on success closedir in the
    // destructor closes it.
    if (!dir_) ::close(fd);
  }
  if (!dir_) {
    // The folder itself is what is missing: that is a bad path, not a
    // missing file.
    record_error(errno == ENOENT ? FE_OPEN : fs_error_from_last_error(FE_OPEN));
    return;
  }
  advance();
}

fs_find_iterator::fs_find_iterator(const std::string& folder, const std::string& name, const FXString& shown_name) {
  // Avoids a double slash at the root: folder "/" and name "etc" give "/etc".
  const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
  if (name == "/" ? !stat_entry(AT_FDCWD, "/", st_) : !stat_entry(AT_FDCWD, path.c_str(), st_)) {
    // ENOENT with the folder present means only the entry is absent (FE_END); otherwise the folder
    // itself is unreachable (FE_OPEN).
    if (errno == ENOENT)
      record_error(folder_exists(folder) ? FE_END : FE_OPEN);
    else
      record_error(fs_error_from_last_error(FE_OPEN));
    return;
  }
  name_ = shown_name;
  raw_name_ = name;
}

fs_find_iterator::~fs_find_iterator() {
  if (dir_) ::closedir(dir_);
}

void fs_find_iterator::advance() {
  for (;;) {
    // readdir returns null both at the end and on error; clearing errno first tells the two apart.
    errno = 0;
    const dirent* e = ::readdir(dir_);
    if (!e) {
      record_error(errno ? fs_error_from_last_error(FE_READ) : FE_END);
      return;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // Names that are not UTF-8 have no UTF-16 form: they cannot be shown
    // or opened by name, so they are left out.
    FXString shown;
    if (!fs_from_utf8(e->d_name, shown)) continue;
    // An entry removed since readdir saw it is gone: skip it as well.
    if (!stat_entry(::dirfd(dir_), e->d_name, st_)) continue;
    name_ = shown;
    raw_name_ = e->d_name;
    return;
  }
}

void fs_find_iterator::next() {
  if (failed()) return;
  if (!dir_) {
    record_error(FE_END);
    return;
  }
  advance();
}

fs_blob* fs_find_iterator::name_blob() {
  if (failed()) return nullptr;
  // size() + 1 copies the terminating NUL as well; a blob with no bytes means its allocation
  // failed.
  auto* blob = new (std::nothrow) fs_shared_blob(raw_name_.c_str(), static_cast<uint32_t>(raw_name_.size() + 1));
  if (!blob || !blob->bytes()) {
    delete blob;
    record_error(FE_NO_MEMORY);
    return nullptr;
  }
  return blob;
}

FXString fs_find_iterator::name() { return failed() ? FXString() : name_; }

uint64_t fs_find_iterator::size() {
  // Folders always report size 0.
  if (failed() || S_ISDIR(st_.stx_mode)) return 0;
  return st_.stx_size;
}

fs_entry_kind fs_find_iterator::kind() { return !failed() && S_ISDIR(st_.stx_mode) ? FS_KIND_DIRECTORY : FS_KIND_FILE; }

uint64_t fs_find_iterator::time_of(const struct statx_timestamp& t, bool known) {
  if (failed() || !known) return 0;
  // The local-time computation runs at most once per iterator.
  if (!dos_epoch_known_) {
    dos_epoch_ = fs_dos_epoch_ms();
    dos_epoch_known_ = true;
  }
  return fs_unix_time(t.tv_sec, t.tv_nsec, dos_epoch_);
}

uint64_t fs_find_iterator::write_time() { return time_of(st_.stx_mtime, st_.stx_mask & STATX_MTIME); }
uint64_t fs_find_iterator::creation_time() { return time_of(st_.stx_btime, st_.stx_mask & STATX_BTIME); }
uint64_t fs_find_iterator::access_time() { return time_of(st_.stx_atime, st_.stx_mask & STATX_ATIME); }

int32_t fs_find_iterator::attributes() {
  if (failed()) return -1;
  int32_t a = 0;
  if (S_ISDIR(st_.stx_mode)) a |= FS_ATTR_DIRECTORY;
  // Only the owner's write bit is tested, not whether the caller may write.
  if (!(st_.stx_mode & S_IWUSR)) a |= FS_ATTR_READONLY;
  if (!raw_name_.empty() && raw_name_[0] == '.') a |= FS_ATTR_HIDDEN;
  return a;
}

// An invalid position answers true, so callers that skip hidden entries skip it too.
bool fs_find_iterator::is_hidden() { return failed() || (!raw_name_.empty() && raw_name_[0] == '.'); }
