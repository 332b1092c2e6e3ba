// A partition's operating-system volume as the engine sees it. Each
// partition holder owns at most one handler; a clone made for a copy of the
// partition is linked to its source so that the lock state follows both.
// The machine's own volumes are handlers of the local layer; this base class
// knows nothing of any operating system.
//
// Before the engine changes a disk it locks the volumes of the affected
// partitions (lock_volume). A volume that cannot be locked is put to the user
// through the lock question callback; each lock is reported through the lock
// progress callback (engine/model/callbacks.h).
#pragma once

#include <cstdint>
#include <memory>

class holder;
struct opened_files_list;

// Lock flag bits (also the lock modes callers ask for).
enum : uint32_t {
  VOLUME_LOCK_SHARED_1 = 1,
  VOLUME_LOCK_SHARED_2 = 2,
  VOLUME_LOCK_ACCEPTED = 4,  // accepted unlocked while others are forced
  VOLUME_LOCK_EXCLUSIVE = 8,
};

// A library volume handle shared by a handler and its clones. It is closed
// exactly once: by close(), after which every sharer sees no handle, or when
// the last sharer lets go of it.
class shared_volume_handle {
 public:
  using close_fn = void (*)(void* handle);

  shared_volume_handle(void* handle, close_fn close) : handle_(handle), close_(close) {}
  shared_volume_handle(const shared_volume_handle&) = delete;
  shared_volume_handle& operator=(const shared_volume_handle&) = delete;
  ~shared_volume_handle() { close(); }

  void* get() const { return handle_; }
  void close();

 private:
  void* handle_;
  close_fn close_;
};
using volume_handle_ref = std::shared_ptr<shared_volume_handle>;

class vol_handler {
 public:
  vol_handler() = default;
  vol_handler(const vol_handler&) = delete;
  vol_handler& operator=(const vol_handler&) = delete;
  // Drops the link to the linked handler, if any.
  virtual ~vol_handler();

  // A new handler for the same volume, linked to this one (link_to).
  virtual vol_handler* clone() = 0;
  // The library's volume handle, null for none.
  virtual void* handle() const = 0;
  virtual uint32_t number() const = 0;
  virtual uint8_t letter() const = 0;
  // The volume label (UTF-16, terminated) or null.
  virtual const char16_t* label() const { return nullptr; }
  // Stores a letter without telling the operating system.
  virtual void set_letter_field(uint8_t letter) = 0;
  virtual uint32_t volume_flags() = 0;
  virtual void close() = 0;
  virtual bool create_volume(holder* partition) = 0;
  virtual bool delete_volume() = 0;
  virtual bool extend_volume(uint32_t size) = 0;
  // The files open on the volume (owned by the caller) or null.
  virtual opened_files_list* opened_files() { return nullptr; }
  // Reads the label again and returns it (or null).
  virtual const char16_t* fresh_label() { return nullptr; }
  virtual uint64_t usage() = 0;
  // The library's locks; true on success (and without a handle).
  virtual bool lock_mode2() = 0;
  virtual bool lock_mode1() = 0;
  virtual bool lock_mode4() = 0;
  virtual bool set_letter(uint8_t letter) = 0;
  virtual bool dismount() = 0;
  virtual bool unlock() = 0;
  // Forgets the volume: number 0, no handle.
  virtual void reset() = 0;

  // Locks in the given mode bits for partition id (see volume.cpp); true when
  // the volume is locked, already held, has nothing to lock, or the user chose
  // to go on without the lock. quiet: no progress reports.
  bool lock_volume(uint32_t mode, uint32_t partition_id, bool quiet);
  // Gives up the given mode bits; the library lock goes with the last of them.
  void unlock_volume(uint32_t mode);

  // Links this handler and other (its clone) to each other; other takes
  // this handler's lock state.
  void link_to(vol_handler* other);

  uint8_t accepted = 0;  // the user chose to go on without locking it
  uint32_t lock_flags = 0;
  vol_handler* linked = nullptr;
  uint8_t mode2_requested = 0;

 protected:
  // Copies the lock state to the linked handler.
  void share_lock_state();
  // A deleted volume is gone for both: this handler and its linked one
  // forget it (reset).
  void reset_with_linked();
};

// --- engine-wide lock bookkeeping ---
// Volumes accepted without a lock: all of them, and those taken while a
// mode-2 lock was requested. Neither ever falls below 0.
uint32_t accepted_volume_count();
uint32_t accepted_mode2_volume_count();

// The progress of the current series of locks.
struct lock_progress_pair {
  uint32_t done = 0;
  uint32_t total = 0;
};
lock_progress_pair& lock_progress();

// Both counters and the progress pair back to 0 (engine start and stop).
void reset_volume_lock_state();
