/*
 * Implements folders of the local file system with POSIX calls, each folder held only as its
 * normalised UTF-16 path. Most operations resolve their argument against that path and convert it
 * to UTF-8 (system_path), make the system call (retrying on EINTR), and record the outcome with
 * set_error: FE_OK on success, an errno-mapped code otherwise. Opening goes through create_file
 * and fs_open_file. Searches build an fs_find_iterator over the folder's own system path and pass
 * it through settle. fs_root builds one process-wide folder from the current directory at its
 * first call.
 */
#include "platform/files/fs_posix_directory.h"

#include "platform/files/fs_find_iterator.h"
#include "platform/files/fs_mounts.h"
#include "platform/files/fs_move.h"
#include "platform/files/fs_path.h"
#include "platform/files/fs_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Follows symbolic links, so a link to a folder counts as a folder; any stat failure counts as no
// folder.
bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes the system form, which has no trailing '/': "/a/b" gives "/a", while "/a" or a string
// without '/' gives "/".
std::string parent_of(const std::string& system_path) {
  const size_t slash = system_path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return system_path.substr(0, slash);
}

// ENOENT names a missing file only when the folder that should hold it is
// there; a missing folder on the way is a bad path, which gets the
// operation's own code.
file_error path_error(int err, const std::string& system_path, file_error fallback) {
  // For example, an open of "/missing/x" fails with ENOENT; "/missing" is not a folder, so the
  // result is fallback and not the mapped ENOENT code.
  if (err == ENOENT && !is_folder(parent_of(system_path))) return fallback;
  return fs_error_from_errno(err, fallback);
}

// Repeats f while it returns a negative value with errno EINTR, so a signal during a blocking call
// is not reported as a failure; any other result comes back as is, with errno kept.
template <class F>
int retry_eintr(F f) {
  int r;
  do {
    r = f();
  } while (r < 0 && errno == EINTR);
  return r;
}

}  // namespace

// No check is made here: path must already be normalised, as open_dir_path and fs_root give it.
fs_posix_directory::fs_posix_directory(const FXString& path) : path_(path) {}

fs_posix_directory::~fs_posix_directory() = default;

// fs_long_path normalises against path_ and drops the final '/'; path_ "/home/u/" with path "../x"
// gives "/home/x". The result is false when normalising or the UTF-8 conversion fails.
bool fs_posix_directory::system_path(const FXString& path, std::string& out) const {
  FXString full;
  return fs_long_path(path_, path, full) && fs_to_utf8(full, out);
}

std::string fs_posix_directory::own_system_path() const {
  std::string out;
  FXString full(path_);
  // Drops the trailing '/' except on the root, so "/home/u/" gives "/home/u" and "/" stays "/".
  if (full.length() > 1) full.truncate(full.length() - 1);
  fs_to_utf8(full, out);
  return out;
}

// Opening files

int fs_posix_directory::create_file(const FXString& path, fs_access access, fs_disposition disposition,
                                    int extra_flags) {
  std::string target;
  // EINVAL marks a path that does not resolve; fs_open_file calls system_path again to choose its
  // fallback code.
  if (!system_path(path, target)) {
    errno = EINVAL;
    return -1;
  }
  // Any access value other than read-write or write opens read-only.
  int flags = access == FS_ACCESS_READ_WRITE ? O_RDWR : access == FS_ACCESS_WRITE ? O_WRONLY : O_RDONLY;
  // FS_OPEN_EXISTING adds no O_CREAT, so a missing file fails with ENOENT.
  if (disposition == FS_CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
  // O_NONBLOCK only for the open itself, so that a FIFO in the way cannot
  // hang the program; it is cleared once the file is known.
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extra_flags;
  // Mode 0666 is narrowed by the process umask when the file is created.
  const int fd = retry_eintr([&] { return ::open(target.c_str(), flags, 0666); });
  if (fd < 0) return -1;
  struct stat st;
  // An fstat failure keeps its errno. A folder, which a read-only open accepts, becomes EISDIR, so
  // callers never get a descriptor for one.
  const int err = ::fstat(fd, &st) < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err) {
    ::close(fd);
    errno = err;
    return -1;
  }
  // Clearing O_NONBLOCK makes later reads and writes block normally; if F_GETFL fails, the flag
  // stays set.
  const int now = ::fcntl(fd, F_GETFL);
  if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  return fd;
}

fs_file* fs_open_file(fs_posix_directory* dir, const FXString& path, fs_access access, fs_disposition disposition) {
  // A failed create reports FE_CREATE and a failed open FE_OPEN, unless errno maps to a more
  // specific code.
  const file_error fallback = disposition == FS_CREATE_ALWAYS ? FE_CREATE : FE_OPEN;
  const int fd = dir->create_file(path, access, disposition);
  if (fd < 0) {
    // errno is copied at once, because the system_path call below may change it.
    const int err = errno;
    std::string target;
    // A path that does not resolve gets the bare fallback; otherwise path_error tells a missing
    // file from a missing folder on the way.
    dir->set_error(dir->system_path(path, target) ? path_error(err, target, fallback) : fallback);
    return nullptr;
  }
  // nothrow new turns allocation failure into FE_NO_MEMORY, and the descriptor is then closed.
  auto* file = new (std::nothrow) fs_file(fd);
  if (!file) {
    ::close(fd);
    dir->set_error(FE_NO_MEMORY);
    return nullptr;
  }
  dir->set_error(FE_OK);
  return file;
}

fs_reader* fs_posix_directory::open(fs_entry_iterator* entry) {
  // A null or failed entry fails with FE_OPEN before its name is read. The entry's name is then
  // resolved against this folder like any other path.
  if (!entry || entry->failed()) {
    set_error(FE_OPEN);
    return nullptr;
  }
  return open_path(entry->name());
}

fs_reader* fs_posix_directory::open_path(const FXString& path) {
  return fs_open_file(this, path, FS_ACCESS_READ, FS_OPEN_EXISTING);
}

fs_writer* fs_posix_directory::open_write(const FXString& path) {
  return fs_open_file(this, path, FS_ACCESS_WRITE, FS_OPEN_EXISTING);
}

fs_writer* fs_posix_directory::create(const FXString& path) {
  return fs_open_file(this, path, FS_ACCESS_WRITE, FS_CREATE_ALWAYS);
}

fs_file* fs_posix_directory::open_read_write(const FXString& path) {
  return fs_open_file(this, path, FS_ACCESS_READ_WRITE, FS_OPEN_EXISTING);
}

fs_writer* fs_posix_directory::open_write_entry(fs_entry_iterator* entry) {
  if (!entry || entry->failed()) {
    set_error(FE_OPEN);
    return nullptr;
  }
  return open_write(entry->name());
}

fs_file* fs_posix_directory::open_read_write_entry(fs_entry_iterator* entry) {
  if (!entry || entry->failed()) {
    set_error(FE_OPEN);
    return nullptr;
  }
  return open_read_write(entry->name());
}

// Folders

fs_posix_directory* fs_posix_directory::open_dir(fs_entry_iterator* entry) {
  if (!entry || entry->failed()) {
    set_error(FE_OPEN);
    return nullptr;
  }
  return open_dir_path(entry->name());
}

fs_posix_directory* fs_posix_directory::open_dir_path(const FXString& path) {
  FXString full;
  // Only normalisation is checked. The folder need not exist, so errors appear on the first call
  // made through the new object.
  if (!fs_normalize_path(path_, path, full)) {
    set_error(FE_OPEN);
    return nullptr;
  }
  auto* dir = new (std::nothrow) fs_posix_directory(full);
  set_error(dir ? FE_OK : FE_NO_MEMORY);
  return dir;
}

// "a/b/c.txt" gives a folder for "a/b/" and leaves "c.txt" in path. A path without '/' opens this
// folder again through "." and stays whole. On failure path is unchanged.
fs_posix_directory* fs_posix_directory::split_path(FXString& path) {
  const int32_t slash = path.lastIndexOf(u'/');
  const FXString folder = slash < 0 ? FXString(u".") : FXString(icu::UnicodeString(path, 0, slash + 1));
  fs_posix_directory* dir = open_dir_path(folder);
  if (dir && slash >= 0) path.remove(0, slash + 1);
  return dir;
}

// Normalising "." against path_ gives path_ itself, so the copy names the same folder.
fs_posix_directory* fs_posix_directory::clone() { return open_dir_path(FXString(u".")); }

namespace {

// Hands an iterator back, or moves its error into the directory.
fs_entry_iterator* settle(fs_object& dir, fs_find_iterator* it, bool keep_at_end) {
  // keep_at_end lets an iterator whose error is FE_END be handed back, as list() needs. Any other
  // error, or FE_END from a named search, moves into the directory and the iterator is destroyed.
  if (!it) {
    dir.set_error(FE_NO_MEMORY);
    return nullptr;
  }
  if (it->failed() && !(keep_at_end && it->error() == FE_END)) {
    dir.set_error(it->error());
    it->set_error(FE_OK);
    it->destroy();
    return nullptr;
  }
  dir.set_error(FE_OK);
  return it;
}

}  // namespace

fs_entry_iterator* fs_posix_directory::find(const fs_blob* name) {
  // Only shared blobs are accepted; any other blob, or one without bytes, fails with FE_OPEN.
  const auto* blob = dynamic_cast<const fs_shared_blob*>(name);
  if (!blob || !blob->bytes()) {
    set_error(FE_OPEN);
    return nullptr;
  }
  const char* bytes = reinterpret_cast<const char*>(blob->bytes());
  // strnlen stops at the first NUL within the blob's length, so a NUL-padded blob yields just the
  // name.
  const std::string raw(bytes, strnlen(bytes, blob->length()));
  FXString shown;
  // The UTF-16 form becomes the iterator's shown name, so bytes that are not UTF-8 fail here.
  if (raw.empty() || !fs_from_utf8(raw, shown)) {
    set_error(FE_OPEN);
    return nullptr;
  }
  return settle(*this, new (std::nothrow) fs_find_iterator(own_system_path(), raw, shown), false);
}

fs_entry_iterator* fs_posix_directory::find_path(const FXString& name) {
  std::string raw;
  // The name must be a single entry of this folder: "a/b", ".", ".." and names holding NUL fail
  // with FE_OPEN.
  if (!fs_valid_name(name) || !fs_to_utf8(name, raw)) {
    set_error(FE_OPEN);
    return nullptr;
  }
  return settle(*this, new (std::nothrow) fs_find_iterator(own_system_path(), raw, name), false);
}

fs_entry_iterator* fs_posix_directory::list() {
  return settle(*this, new (std::nothrow) fs_find_iterator(own_system_path()), true);
}

fs_entry_iterator* fs_posix_directory::self_entry() {
  // The root has no parent, so its entry is built with "/" as both folder and name.
  if (path_.length() <= 1) return settle(*this, new (std::nothrow) fs_find_iterator("/", "/", FXString(u"/")), false);
  const std::string self = own_system_path();
  // The system path has no trailing '/', so the text after the last '/' is the folder's own name;
  // "/home/u" gives "u", looked up in "/home".
  const size_t slash = self.rfind('/');
  const std::string name = self.substr(slash + 1);
  FXString shown;
  fs_from_utf8(name, shown);
  return settle(*this, new (std::nothrow) fs_find_iterator(parent_of(self), name, shown), false);
}

FXString fs_posix_directory::path() { return path_; }

int fs_posix_directory::relation(fs_directory* other) {
  // Returns 0 for the same folder and 1 when other's path lies under this one. Since path_ ends
  // with '/', "/a/" is no prefix of "/ab/". Any other case returns 2, null included.
  if (!other) return 2;
  if (other == this) return 0;
  const FXString theirs = other->path();
  if (theirs == path_) return 0;
  return theirs.startsWith(path_) ? 1 : 2;
}

// Compares the common prefix with memcmp and then the lengths, so "ab" sorts before "abc". A blob
// of another type counts as empty, so two such blobs compare equal.
int fs_posix_directory::compare_names(const fs_blob* a, const fs_blob* b) {
  const auto* x = dynamic_cast<const fs_shared_blob*>(a);
  const auto* y = dynamic_cast<const fs_shared_blob*>(b);
  const uint32_t xn = x ? x->length() : 0;
  const uint32_t yn = y ? y->length() : 0;
  const uint32_t common = xn < yn ? xn : yn;
  const int c = common ? std::memcmp(x->bytes(), y->bytes(), common) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return xn == yn ? 0 : xn < yn ? -1 : 1;
}

// The volume

fs_entry_kind fs_posix_directory::drive_kind() {
  fs_mount mount;
  if (!fs_find_mount(own_system_path(), mount)) {
    set_error(fs_error_from_last_error(FE_READ));
    return FS_KIND_UNKNOWN;
  }
  set_error(FE_OK);
  return fs_mount_kind(mount);
}

void fs_posix_directory::free_space(uint64_t& total, uint64_t& free, uint64_t& available) {
  total = free = available = 0;
  struct statvfs vfs;
  const std::string self = own_system_path();
  if (retry_eintr([&] { return ::statvfs(self.c_str(), &vfs); }) < 0) {
    set_error(fs_error_from_last_error(FE_READ));
    return;
  }
  // Block counts are in units of f_frsize, and widening to 64 bits before multiplying keeps large
  // volumes from overflowing. available is what an unprivileged user may use; free also counts
  // reserved blocks.
  total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  free = static_cast<uint64_t>(vfs.f_bfree) * vfs.f_frsize;
  available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  set_error(FE_OK);
}

FXString fs_posix_directory::volume_label() {
  const std::string self = own_system_path();
  fs_mount mount;
  char resolved[PATH_MAX];
  // realpath resolves links and relative parts, so the folder can be compared exactly with the
  // mount point text.
  if (!::realpath(self.c_str(), resolved) || !fs_find_mount(self, mount)) {
    set_error(fs_error_from_last_error(FE_READ));
    return FXString();
  }
  // Like a volume's label, asked of a folder inside the volume it fails.
  if (mount.mount_point != resolved) {
    set_error(FE_READ);
    return FXString();
  }
  FXString label;
  if (!fs_from_utf8(fs_mount_label(mount), label)) {
    set_error(FE_READ);
    return FXString();
  }
  set_error(FE_OK);
  return label;
}

bool fs_posix_directory::is_separator(char16_t unit) { return unit == u'/'; }

char16_t fs_posix_directory::separator() { return u'/'; }

// Changing the file system

bool fs_posix_directory::delete_file(const FXString& path) {
  std::string target;
  if (!system_path(path, target)) {
    set_error(FE_MODIFY);
    return false;
  }
  if (retry_eintr([&] { return ::unlink(target.c_str()); }) < 0) {
    set_error(path_error(errno, target, FE_MODIFY));
    return false;
  }
  set_error(FE_OK);
  return true;
}

bool fs_posix_directory::move_file(const FXString& from, const FXString& to) {
  std::string source, target;
  if (!system_path(from, source) || !system_path(to, target)) {
    set_error(FE_MOVE);
    return false;
  }
  if (!fs_move_without_replacing(source.c_str(), target.c_str())) {
    set_error(path_error(errno, source, FE_MOVE));
    return false;
  }
  set_error(FE_OK);
  return true;
}

bool fs_posix_directory::create_directory(const FXString& path) {
  std::string target;
  if (!system_path(path, target)) {
    set_error(FE_CREATE);
    return false;
  }
  if (retry_eintr([&] { return ::mkdir(target.c_str(), 0777); }) < 0) {
    set_error(fs_error_from_last_error(FE_MODIFY));
    return false;
  }
  set_error(FE_OK);
  return true;
}

bool fs_posix_directory::remove_directory(const FXString& path) {
  std::string target;
  if (!system_path(path, target)) {
    set_error(FE_MODIFY);
    return false;
  }
  if (retry_eintr([&] { return ::rmdir(target.c_str()); }) < 0) {
    set_error(path_error(errno, target, FE_MODIFY));
    return false;
  }
  set_error(FE_OK);
  return true;
}

// Unbuffered files

uint32_t fs_posix_directory::sector_size() {
  // Worked out once and cached; 512 is used when stat fails or the device reports no size. The
  // call always records FE_OK.
  if (sector_size_ == 0) {
    struct stat st;
    const std::string self = own_system_path();
    const uint32_t found = ::stat(self.c_str(), &st) == 0 ? fs_logical_sector_size(st.st_dev) : 0;
    sector_size_ = found ? found : 512;
  }
  set_error(FE_OK);
  return sector_size_;
}

fs_unbuffered_file* fs_posix_directory::create_unbuffered(const FXString& name) {
  // sector_size() must have been called first: while sector_size_ is 0 this fails with
  // FE_UNSUPPORTED. The name must be a single entry of this folder.
  if (sector_size_ == 0 || !fs_valid_name(name)) {
    set_error(FE_UNSUPPORTED);
    return nullptr;
  }
  int fd = create_file(name, FS_ACCESS_WRITE, FS_CREATE_ALWAYS, O_DIRECT);
  // tmpfs and a few others refuse O_DIRECT; the data still reaches the
  // file, only through the page cache.
  if (fd < 0 && errno == EINVAL) fd = create_file(name, FS_ACCESS_WRITE, FS_CREATE_ALWAYS);
  // The errno of the last open attempt chooses the error.
  if (fd < 0) {
    const int err = errno;
    std::string target;
    set_error(system_path(name, target) ? path_error(err, target, FE_CREATE) : FE_CREATE);
    return nullptr;
  }
  auto* file = new (std::nothrow) fs_unbuffered_file(fd, sector_size_);
  if (!file) {
    ::close(fd);
    set_error(FE_NO_MEMORY);
    return nullptr;
  }
  set_error(FE_OK);
  return file;
}

uint32_t fs_posix_directory::control(void* request) {
  // The first 32 bits of the request are read as its code; any other request goes to
  // fs_object::control.
  if (request && *static_cast<const uint32_t*>(request) == FS_REQUEST_NCDR) {
    static_cast<fs_raw_request*>(request)->result = this;
    set_error(FE_OK);
    return FE_OK;
  }
  return fs_object::control(request);
}

// The program and the root

FXString fs_posix_directory::module_path() {
  // readlink adds no NUL and truncates silently, so a result that fills the buffer may be cut. The
  // buffer then doubles and the read repeats until the link fits with room to spare.
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      set_error(fs_error_from_last_error(FE_READ));
      return FXString();
    }
    if (static_cast<size_t>(n) < buffer.size()) {
      FXString path;
      if (!fs_from_utf8(std::string_view(buffer.data(), static_cast<size_t>(n)), path)) {
        set_error(FE_READ);
        return FXString();
      }
      set_error(FE_OK);
      return path;
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

FXString current_directory() {
  std::vector<char> buffer(PATH_MAX);
  // ERANGE means the buffer is too small, so it doubles; any other failure falls back to "/".
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return FXString(u"/");
    buffer.resize(buffer.size() * 2);
  }
  FXString cwd, full;
  // An empty dir works because getcwd gives an absolute path; normalising adds the trailing '/' a
  // folder path needs.
  if (!fs_from_utf8(buffer.data(), cwd) || !fs_normalize_path(FXString(), cwd, full)) return FXString(u"/");
  return full;
}

}  // namespace

fs_posix_directory* fs_root() {
  // Made once and never released, so that it serves static destructors too.
  static fs_posix_directory* const root = new fs_posix_directory(current_directory());
  // A function-local static is initialised once even under concurrent first calls, so only one
  // root is built.
  return root;
}

const FXString& fs_module_path() {
  // Also built once and never freed; it calls fs_root, so the root gets built first.
  static const FXString* const path = new FXString(fs_root()->module_path());
  return *path;
}
