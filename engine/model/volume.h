// A partition's operating-system volume as the engine sees it. Each
// partition holder owns at most one handler; a clone made for a copy of the
// partition is linked to its source so that the lock state follows both.
// The machine's own volumes are handlers of the local layer; this base class
// knows nothing of any operating system.
#pragma once

#include <cstdint>

class holder;

// Lock flag bits (also the lock modes callers ask for).
enum : uint32_t {
  VOLUME_LOCK_SHARED_1 = 1,
  VOLUME_LOCK_SHARED_2 = 2,
  VOLUME_LOCK_ACCEPTED = 4,  // accepted unlocked while others are forced
  VOLUME_LOCK_EXCLUSIVE = 8,
};

class vol_handler {
 public:
  vol_handler() = default;
  vol_handler(const vol_handler&) = delete;
  vol_handler& operator=(const vol_handler&) = delete;
  // Drops the link to the linked handler, if any.
  virtual ~vol_handler();

  // A new handler for the same volume, linked to this one.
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
  // The open files on the volume (owned by the caller, delete[]) or null.
  virtual char16_t* opened_files() { return nullptr; }
  // Reads the label again and returns it (or null).
  virtual const char16_t* fresh_label() { return nullptr; }
  virtual uint64_t usage() = 0;
  virtual bool lock_mode2() = 0;
  virtual bool lock_mode1() = 0;
  virtual bool lock_mode4() = 0;
  virtual bool set_letter(uint8_t letter) = 0;
  virtual bool dismount() = 0;
  virtual bool unlock() = 0;
  // Forgets the volume: number 0, no handle.
  virtual void reset() = 0;

  // Locks in the given mode bits for partition id; true when locked (or
  // nothing needed locking). A handler without a library handle only adds
  // the bits. Without a handle of its own nothing asks the user yet: a
  // volume that cannot be locked makes the lock fail.
  bool lock_volume(uint32_t mode, uint32_t partition_id, bool quiet);
  // Gives up the given mode bits.
  void unlock_volume(uint32_t mode);

  // Links this handler and its clone to each other.
  void link_to(vol_handler* other);

  uint8_t accepted = 0;  // the user chose to go on without locking it
  uint32_t lock_flags = 0;
  vol_handler* linked = nullptr;
  uint8_t mode2_requested = 0;

 protected:
  // Copies the lock state to the linked handler.
  void share_lock_state();
};
