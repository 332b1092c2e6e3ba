// A hard disk of the computer.  Its details: its number in the computer,
// size, bus address, the drive letters of its partitions, the system's
// name of its device and its model.
#pragma once

#include "browser/disk/FXZDaItem.h"

class FXZDaDiskItem : public FXZDaItem {
 public:
  // The engine's current disk.
  explicit FXZDaDiskItem(const FXZDaItem* parent);
  ~FXZDaDiskItem() override;

  // A computer 0; a disk 1 when it is this one; a region of this disk (or a
  // container on it) LiesInside; anything else 0.
  FXint equals(const FXZBrowserItem* other) const override;
  FXZBrowserItem* clone() const override;
  // 1 size, 2 number, 3 system name, 4 model, 5 bus, 6 the ATA address.
  FXbool getColumnText(FXint column, FXString* out) const override;
  // The disk, and no holder.
  void selectInEngine() const override;
  void loadDetails() override;

  FXuint getDiskNumber() const { return diskNumber; }
  // Last sector + 1, in 64 bits: a disk's last sector may be 0xFFFFFFFF.
  FXulong getSectorCount() const { return sectorCount; }
  // The sectors the device has, which may be more than the engine's
  // 32-bit sector numbers reach; the size is of these.
  FXulong getDeviceSectorCount() const { return deviceSectorCount; }
  // The sectors past the last one the engine numbers: no region holds
  // them and nothing can be opened there.
  FXulong getUnreachableSectors() const { return deviceSectorCount - sectorCount; }
  FXuint getSectorSize() const { return sectorSize; }
  FXuint getBusType() const { return busType; }
  // The drive letters of the disk's partitions: "C:, D:".
  const FXString& getLetters() const { return letters; }
  const FXString& getSystemName() const { return systemName; }
  const FXString& getModel() const { return model; }

 protected:
  FXZDaDiskItem(const FXZDaDiskItem&) = default;

 private:
  // The bytes of all the device's sectors.
  double deviceBytes() const;

  FXuint diskNumber = 0;
  FXulong sectorCount = 0;
  FXulong deviceSectorCount = 0;
  FXuint sectorSize = 0;
  FXZDaSize size;
  FXuint busType = 0;
  FXuint adapter = 0;
  FXuint channel = 0;
  FXuint device = 0;
  FXString letters;
  FXString systemName;
  FXString model;
};

// The letters of a 26-bit set (bit 0 'A') in alphabetical order, each with
// its colon, separated by ", ".
FXString fxDriveLettersText(FXuint letterSet);
