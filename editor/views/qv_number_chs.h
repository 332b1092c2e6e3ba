// The cylinder, head and sector of a packed address in a partition entry.
// Each field covers four bytes: the byte before the address (the boot flag
// before the first sector's, the type before the last's) and the three
// packed bytes. Whether the head byte's two high bits belong to the
// cylinder is the disk's: they do on disks with fewer than 64 heads. A
// value the packed form cannot hold on the disk is refused.
#pragma once

#include "editor/views/field_values.h"
#include "editor/views/qv_number.h"

class qv_number_chs : public qv_number {
 public:
  qv_number_chs(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts, FXint width, chs_part part);
  uint64_t getMax() override;
  void format(FXString& out, uint64_t value) override;
  uint64_t read() override;
  // Packs the other two parts back unchanged, as one 32-bit edit.
  bool write(uint64_t value) override;
  uint32_t getSize() override { return chs_field_size; }

  const chs_part part;

 private:
  bool largeHeads();
};

class qv_number_chs_cylinder : public qv_number_chs {
 public:
  qv_number_chs_cylinder(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts = 0, FXint width = 5)
      : qv_number_chs(form, offset, parent, opts, width, chs_part::cylinder) {}
};

class qv_number_chs_head : public qv_number_chs {
 public:
  qv_number_chs_head(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts = 0, FXint width = 4)
      : qv_number_chs(form, offset, parent, opts, width, chs_part::head) {}
};

class qv_number_chs_sector : public qv_number_chs {
 public:
  qv_number_chs_sector(fx_form_view* form, uint32_t offset, FX::FXComposite* parent, FXuint opts = 0, FXint width = 4)
      : qv_number_chs(form, offset, parent, opts, width, chs_part::sector) {}
};
