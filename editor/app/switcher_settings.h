// The settings section a command dispatcher keeps ("SWITCHER"): the range
// and cursor of the window closed last, so that the program can reopen it,
// and its view and encoding, which the next window takes up. Each closing
// window writes the section; the last one closed wins.
#pragma once

#include <cstdint>

namespace FX {
class FXSettings;
}

inline constexpr const char* switcher_section = "SWITCHER";
inline constexpr const char* switcher_disk_key = "DiskNum";
inline constexpr const char* switcher_first_sector_key = "FirstSector";
inline constexpr const char* switcher_sector_count_key = "SectorsCnt";
inline constexpr const char* switcher_sector_key = "Sector";
inline constexpr const char* switcher_offset_key = "Pos";
inline constexpr const char* switcher_view_key = "View";
// The disk the range lies on, so that another disk in its place is never
// opened in its stead.
inline constexpr const char* switcher_disk_last_sector_key = "DiskLastSector";
inline constexpr const char* switcher_disk_signature_key = "DiskSignature";
inline constexpr const char* switcher_encoding_key = "Encoding";

struct switcher_layout {
  uint32_t diskNumber = 0;  // 1-based position of the disk in its computer
  uint32_t firstSector = 0;
  uint32_t sectorCount = 0;
  uint32_t sector = 0;  // the cursor
  uint32_t offset = 0;
  uint32_t diskLastSector = 0;
  uint32_t diskSignature = 0;  // of the disk's MBR, 0 without one
  int viewIndex = -1;          // written only for a view of the table
  int encodingIndex = -1;      // written only when it names an encoding
};

// Writes the layout into `section`.
void qv_writeSwitcherLayout(FX::FXSettings& settings, const char* section, const switcher_layout& layout);

// What a new window takes up from the section: the view whose settings name
// is stored, and the encoding whose converter name is stored; -1 for a
// missing or unknown value.
struct switcher_choices {
  int viewIndex = -1;
  int encodingIndex = -1;
};
switcher_choices qv_readSwitcherChoices(FX::FXSettings& settings, const char* section);

// The range the program reopens at its start, as the last closed window
// left it; the defaults (no stored values) fit no disk.
struct switcher_session {
  uint32_t diskNumber = 0xFFFFFFFF;
  uint32_t firstSector = 0xFFFFFFFF;
  uint32_t sectorCount = 0;
  uint32_t sector = 0xFFFFFFFF;
  uint32_t offset = 0xFFFFFFFF;
  // Written with the disk's last sector and signature.
  bool diskKnown = false;
  uint32_t diskLastSector = 0;
  uint32_t diskSignature = 0;
};
switcher_session qv_readSwitcherSession(FX::FXSettings& settings, const char* section);

// The disk now at the stored position, as the engine describes it.
struct session_disk {
  uint32_t lastSector = 0;
  uint32_t sectorSize = 0;
  uint32_t signature = 0;
};

// Whether the stored disk number names a disk of a computer with
// `diskCount` disks (numbers count from 1).
bool qv_sessionDiskExists(const switcher_session& session, uint32_t diskCount);
// Whether the session reopens on `disk`: the same disk (last sector and
// signature), a range inside it that is not empty, the cursor inside the
// range and its offset inside a sector.
bool qv_sessionFits(const switcher_session& session, const session_disk& disk);
