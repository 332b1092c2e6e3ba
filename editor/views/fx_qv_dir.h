// The FAT folder view: a sector as a table of its first 16 directory
// entries, one grid row each, laid out for the kind of entry the row holds:
// a short (8.3) name, a piece of a long name, or the volume label. The
// kinds come from the entries' attribute bytes when the sector is shown;
// a combo box at the start of each row lets the user lay a row out as
// another kind, which rebuilds the row's cells.
//
// The kinds live in the sector buffer's view-state integers, so a kind
// chosen by hand stays with the sector while it is cached. The command
// dispatcher classifies the sector before it makes the view.
#pragma once

#include "editor/views/fx_form_view.h"

#include <cstdint>

class FXComboBox;
class FXLabel;

class fx_qv_dir : public fx_form_view {
  FXDECLARE(fx_qv_dir)
 public:
  static constexpr int Rows = 16;
  // The field columns after the kind combo.
  static constexpr int Columns = 12;

  enum {
    // The kind combos of rows 0 .. 15.
    ID_ROW_KIND = fx_form_view::ID_LAST,
    ID_ROW_KIND_LAST = ID_ROW_KIND + Rows - 1,
    ID_LAST
  };

  fx_qv_dir(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector, uint32_t sectorCount,
            disk_position* cursor);

  // The name field of the first row takes the focus within the form.
  void create() override;
  // The attribute letters of the header stand over their check buttons.
  void layout() override;

  // The cells, row by row; the combos are no fields.
  field_link* firstField(field_iterator** it) override;
  field_link* nextField(field_iterator* it) override;
  void endFields(field_iterator* it) override;

  // The sector changed: the rows whose entries are of another kind now are
  // rebuilt (only the name cells between a short name and a label).
  void reloadLayout() override;

  // A kind chosen in a row's combo.
  long onCmdRowKind(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  // The field of a row's column (1 .. 12), the row's combo, and the kind
  // its cells are laid out for (FAT_ENTRY_*).
  field_link* cell(int row, int column) const;
  FXComboBox* kindCombo(int row) const { return combos[row]; }
  int rowLayout(int row) const { return built[row]; }

 protected:
  fx_qv_dir();

 private:
  void addHeaderRow();
  // Lays a row out for a kind: all its cells, or (names) only columns 1
  // and 2. When replace is set, new cells take the place of the old ones.
  void buildRow(int row, int kind, bool replace);
  void buildNameCells(int row, int kind, bool replace);
  // The row's cells when its kind changed from what they show.
  void changeRowLayout(int row, int kind);
  void putCell(int row, int column, field_link* field, bool replace);
  // The kind names' index of a combo's text, 3 for none.
  static int kindOfText(const FXString& text);

  FX::FXMatrix* grid = nullptr;
  FXComboBox* combos[Rows] = {};
  field_link* cells[Rows][Columns] = {};
  int built[Rows] = {};
  // The one-letter headers over the attribute check buttons.
  FXLabel* letters[6] = {};
};
