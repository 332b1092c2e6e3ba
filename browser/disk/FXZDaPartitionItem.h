// A region of a disk: a primary or logical partition, unallocated space, or
// a region the program cannot use.  Made while the engine's cursor stands on
// the region's holder, with its ids, first sector and sector count; the
// rest (type, file system, letters, labels, device names, flags) is read by
// loadDetails.
#pragma once

#include "browser/disk/FXZDaItem.h"

class FXZDaPartitionItem : public FXZDaItem {
 public:
  // The engine's current holder: a partition (primary or logical), free
  // space (unallocated on a normal disk, unsupported on a disk with an
  // overlay), or another region (unsupported), such as the space behind a
  // partition table that could not be read (FLAG_TABLE_UNREADABLE once the
  // details are loaded).
  explicit FXZDaPartitionItem(const FXZDaItem* parent);
  ~FXZDaPartitionItem() override;

  // 1 for the same region (isSameRegion), else 0.
  FXint equals(const FXZBrowserItem* other) const override;
  FXZBrowserItem* clone() const override;
  // The region tables of the disk map and the open dialog (column 0 the
  // name, 8 the size, 14 and 15 the first and last sector ...).
  FXbool getColumnText(FXint column, FXString* out) const override;
  // A partition by its unique id; another region by its first sector on
  // its disk.
  void selectInEngine() const override;
  void loadDetails() override;
  // The same kind, disk and tag, and the same partition (by id) or the
  // same first sector.
  virtual FXbool isSameRegion(const FXZDaPartitionItem* other) const;

  // Device names of the engine's current holder and disk, under the
  // numbering scheme the caller set: "d(0)p(1)" (the BIOS disk less 0x80,
  // "?" when it is not known), and "hda1", "hd?5", "sd?5".  Empty without a
  // number.
  static void getBootLoaderName(FXString* out);
  static void getLinuxDeviceName(FXString* out);

  FXuint getPartitionId() const { return partitionId; }
  FXuint getFirstSector() const { return firstSector; }
  FXuint getSectorCount() const { return sectorCount; }
  FXuint getSectorSize() const { return sectorSize; }
  FXuint getFreeSectors() const { return freeSectors; }
  FXuint getPartitionNumber() const { return partitionNumber; }
  FXuchar getPartitionType() const { return partitionType; }
  FXint getFileSystemKind() const { return fsKind; }
  // 'A'..'Z', or 0.
  char16_t getDriveLetter() const { return driveLetter; }
  const FXString& getFileSystemLabel() const { return fsLabel; }
  const FXString& getVolumeLabel() const { return volumeLabel; }
  FXint getErrorCode() const { return errorCode; }
  FXuchar getOverlayType() const { return overlayType; }

 protected:
  FXZDaPartitionItem(const FXZDaPartitionItem&) = default;

 private:
  // Letters of one letter scheme, as recorded at the last analysis and as
  // the engine has them now.
  struct SchemeLetters {
    char16_t recorded = 0;
    char16_t live = 0;
  };
  // Device names as recorded and now.
  struct DeviceNames {
    FXString recorded;
    FXString live;
  };

  // The bytes of a partition's total, free and used space.
  double totalBytes() const;
  double freeBytes() const;
  double usedBytes() const;
  // The name of the region in the first columns.
  void getRegionName(FXString& out) const;
  static FXString letterChangeText(const SchemeLetters& letters);
  static FXString nameChangeText(const DeviceNames& names);
  // Reads the device names and letters as recorded and now (an
  // operation being prepared has none).
  void loadNamesAndLetters();

  FXuint partitionId = 0;
  FXuint firstSector = 0;
  FXuint sectorCount = 0;
  FXuint partitionNumber = 0;
  FXuchar partitionType = 0;
  FXint fsKind = 0;
  FXuint sectorSize = 0;
  FXZDaSize size;
  FXuint freeSectors = 0;
  FXuint planMinSectors = 0;
  FXuint planMaxSectors = 0;
  char16_t driveLetter = 0;
  SchemeLetters scheme2Letters;
  SchemeLetters scheme3Letters;
  DeviceNames bootLoaderNames;
  DeviceNames linuxNames;
  FXString fsLabel;
  FXString volumeLabel;
  FXint errorCode = 0;
  FXuchar overlayType = 0;
  FXuint wideHigh = 0;
  FXuint wideLow = 0;
};

// The label bytes of a file system as text: NTFS labels are UTF-16, the
// ext family's in the ANSI code page, FAT labels in the OEM code page;
// trailing blanks and control characters are dropped.  Empty for other
// kinds and for null bytes.  `bytes` holds at least the kind's label
// length (fs_label_length).
FXString fxFileSystemLabelText(const unsigned char* bytes, FXint fsKind);
