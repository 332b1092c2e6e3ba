/*
 * Builds the FAT folder table as a grid of 13 columns: each row's kind combo, then 12 field_link
 * cells for one directory entry. The constructor adds the header row, then each row's combo and
 * cells in column order, so the grid's child order follows the columns. Later kind changes replace
 * cells in place through putCell. built records what each row is laid out for, while the buffer's
 * viewState holds the kind to show. onCmdRowKind and reloadLayout bring the two together. The
 * field iterator walks only the cells, row by row.
 */
#include "editor/views/fx_qv_dir.h"

#include "editor/core/fat_entry_fields.h"
#include "editor/core/fat_entry_kinds.h"
#include "editor/core/sector_buffer.h"
#include "editor/views/fx_logic.h"
#include "editor/views/fx_text.h"
#include "editor/views/qv_empty_field.h"
#include "editor/views/qv_field_group.h"
#include "editor/views/qv_number.h"
#include "editor/views/qv_number_fat.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXComboBox.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXZWindow.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <fx.h>

FXDEFMAP(fx_qv_dir)
fx_qv_dirMap[] = {
    FXMAPFUNCS(FX::SEL_COMMAND, fx_qv_dir::ID_ROW_KIND, fx_qv_dir::ID_ROW_KIND_LAST, fx_qv_dir::onCmdRowKind),
};

FXIMPLEMENT(fx_qv_dir, fx_form_view, fx_qv_dirMap, ARRAYNUMBER(fx_qv_dirMap))

namespace {

// The names of the row kinds, by kind.
constexpr FXuint kind_names[] = {MSG_KIND_SHORT_NAME, MSG_KIND_LONG_NAME, MSG_KIND_VOLUME_LABEL};
constexpr int kind_count = 3;
// kindOfText returns no_kind for text matching no name, and changeRowLayout ignores it as out of
// range.
constexpr int no_kind = kind_count;

// The column headers; the attributes' column (3) has a header of its own.
constexpr int attributes_column = 3;
// Indexed by column minus one; index 2 belongs to column 3, which addHeaderRow builds itself.
constexpr FXuint column_headers[fx_qv_dir::Columns] = {
    MSG_NAME,        MSG_EXT_PREFIX,  0, MSG_SIZE_CRC_VALID, MSG_CLUSTER,        MSG_DATE, MSG_TIME,
    MSG_CREATE_DATE, MSG_CREATE_TIME, 0, MSG_ACCESS_DATE,    MSG_RESERVED_COLUMN};

// The attribute bits, in the order of their check buttons and letters.
struct attribute_bit {
  uint8_t mask;
  const char16_t* letter;
};
// The buttons are added to the group in this order, and letters[i] stands over button i, so the
// first button is mask 0x20.
constexpr attribute_bit attribute_bits[] = {
    {0x20, u"A"}, {0x10, u"D"}, {0x08, u"V"}, {0x04, u"S"}, {0x02, u"H"}, {0x01, u"R"},
};
constexpr int attribute_count = int(sizeof attribute_bits / sizeof attribute_bits[0]);

// Fields of a long-name entry not named in fat_entry_fields.h.
constexpr uint32_t entry_sequence = 0;
// Column 12 shows this byte in both layouts.
constexpr uint32_t entry_type = 12;  // the reserved byte of a short entry
constexpr uint32_t long_name_cluster = 26;
// Columns 6 to 11 stay empty in a long-name row.
constexpr int long_name_empty_first = 6, long_name_empty_last = 11;

constexpr int kind_combo_columns = 12;
constexpr int kind_combo_items = 3;

// These two kinds differ only in columns 1 and 2.
bool isNameKind(int kind) { return kind == FAT_ENTRY_SHORT_NAME || kind == FAT_ENTRY_VOLUME_LABEL; }

// Row 3, for example, starts 3 * fat_entry_size bytes into the sector.
uint32_t entryOffset(int row) { return uint32_t(row) * fat_entry_size; }

class cell_iterator : public fx_form_view::field_iterator {
 public:
  // A flat cell index: row = index / Columns and column = index % Columns, so index 13 is row 1,
  // column 2.
  int index = 0;
};

}  // namespace

fx_qv_dir::fx_qv_dir() = default;

fx_qv_dir::fx_qv_dir(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
                     uint32_t sectorCount, disk_position* cursor)
    : fx_form_view(parent, host, disk, firstSector, sectorCount, cursor) {
  // One column for the combos plus the 12 field columns.
  grid = addGrid(1 + Columns);
  addHeaderRow();
  // Without a cursor there is no buffer, and every row is laid out as a short name.
  sector_buffer* buffer = cursor ? bufferOfCursor() : nullptr;
  const bool readable = buffer && buffer->data() && buffer->readable();
  for (int row = 0; row < Rows; ++row) {
    // The stored kinds were set from the sector's entries by the
    // dispatcher; an unreadable sector's rows are short names.
    int kind = readable ? buffer->viewState[row] : FAT_ENTRY_SHORT_NAME;
    // Any stored value outside the three kinds falls back to a short name.
    if (kind < 0 || kind >= kind_count) kind = FAT_ENTRY_SHORT_NAME;
    // Each row's combo has its own selector, so onCmdRowKind can recover the row from it.
    auto* combo = new FXComboBox(grid, kind_combo_columns, this, FX::FXSelector(ID_ROW_KIND + row),
                                 FX::COMBOBOX_NORMAL | FX::COMBOBOX_STATIC);
    combo->setNumVisible(kind_combo_items);
    // The items follow kind order, so setCurrentItem(kind) and kindOfText agree on indexes.
    for (FXuint name : kind_names) combo->appendItem(toFox(catalogString(name)));
    combo->setCurrentItem(kind);
    combos[row] = combo;
    // Without replace, cells are created in column order after their row's combo, which puts them
    // in their grid places.
    buildRow(row, kind, false);
  }
}

void fx_qv_dir::addHeaderRow() {
  // An empty cell stands over the combos' column.
  addCell(grid, FXString());
  for (int column = 1; column <= Columns; ++column) {
    if (column != attributes_column) {
      addHeader(grid, catalogString(column_headers[column - 1]), false);
      continue;
    }
    // "Attributes" over a row of one letter for each check button.
    auto* frame = new FXZVerticalFrame(grid, FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    frame->setTarget(this);
    frame->setSelector(ID_CONTENT);
    addHeader(frame, catalogString(MSG_ATTRIBUTES), false);
    auto* row = new FXZHorizontalFrame(frame, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    row->setTarget(this);
    row->setSelector(ID_CONTENT);
    for (int i = 0; i < attribute_count; ++i) letters[i] = addHeader(row, attribute_bits[i].letter, false);
  }
}

void fx_qv_dir::putCell(int row, int column, field_link* field, bool replace) {
  // Columns are 1-based here; the slot is a reference, so assigning through it replaces the array
  // entry.
  field_link*& slot = cells[row][column - 1];
  if (replace && slot) {
    // The toolkit moves only a window that exists as its parent does.
    FX::FXWindow* widget = field->getWidget();
    // A widget made after the grid exists must be created by hand before it can be moved.
    if (grid->id()) widget->create();
    // The new widget goes before the old one and takes its grid place; the old field is deleted
    // only after its widget has served as the reference.
    widget->reparent(grid, slot->getWidget());
    delete slot;
  }
  slot = field;
}

void fx_qv_dir::buildNameCells(int row, int kind, bool replace) {
  const uint32_t e = entryOffset(row);
  if (kind == FAT_ENTRY_VOLUME_LABEL) {
    putCell(row, 1, new fx_fat_name(this, e, grid, fx_fat_name::Label), replace);
    putCell(row, 2, new qv_empty_field(this, grid), replace);
  } else {
    putCell(row, 1, new fx_fat_name(this, e, grid, fx_fat_name::Name), replace);
    putCell(row, 2, new fx_fat_name(this, e, grid, fx_fat_name::Extension), replace);
  }
}

void fx_qv_dir::buildRow(int row, int kind, bool replace) {
  const uint32_t e = entryOffset(row);
  if (kind == FAT_ENTRY_LONG_NAME) {
    putCell(row, 1, new fx_long_name(this, e, grid), replace);
    putCell(row, 2, new qv_number_byte_hex(this, e + entry_sequence, grid), replace);
    putCell(row, 3, new qv_number_byte_hex(this, e + fat_entry_attributes_offset, grid), replace);
    // The checksum the entry holds beside the one of its short entry.
    auto* checksums = new qv_field_group(this, grid, 0, 0);
    checksums->addField(new qv_number_byte_hex(this, e + fat_long_name_checksum_offset, checksums));
    checksums->addField(new qv_number_lfn_checksum(this, e, checksums));
    putCell(row, 4, checksums, replace);
    putCell(row, 5, new qv_number_word_dec(this, e + long_name_cluster, grid), replace);
    for (int column = long_name_empty_first; column <= long_name_empty_last; ++column)
      putCell(row, column, new qv_empty_field(this, grid), replace);
    putCell(row, 12, new qv_number_byte_hex(this, e + entry_type, grid), replace);
  } else {
    buildNameCells(row, kind, replace);
    // One group for the attribute byte, with six buttons on that same byte, each with its own
    // mask.
    auto* attributes = new qv_field_group(this, grid, e + fat_entry_attributes_offset, 1);
    for (const attribute_bit& bit : attribute_bits)
      attributes->addField(new fx_logic(this, e + fat_entry_attributes_offset, bit.mask, attributes, FXString()));
    putCell(row, 3, attributes, replace);
    putCell(row, 4, new qv_number_dword_dec(this, e + fat_file_size_offset, grid), replace);
    putCell(row, 5, new qv_number_fat_cluster(this, e, grid), replace);
    putCell(row, 6, new qv_number_fat_date(this, e + fat_write_date_offset, grid), replace);
    putCell(row, 7, new qv_number_fat_time(this, e + fat_write_time_offset, grid), replace);
    putCell(row, 8, new qv_number_fat_date(this, e + fat_creation_date_offset, grid), replace);
    putCell(row, 9, new qv_number_fat_time(this, e + fat_creation_time_offset, grid), replace);
    putCell(row, 10, new qv_number_byte_dec(this, e + fat_creation_tenths_offset, grid), replace);
    putCell(row, 11, new qv_number_fat_date(this, e + fat_access_date_offset, grid), replace);
    putCell(row, 12, new qv_number_byte_hex(this, e + entry_type, grid), replace);
  }
  // built changes only here and in changeRowLayout.
  built[row] = kind;
}

void fx_qv_dir::changeRowLayout(int row, int kind) {
  // An unknown kind, or the one already built, leaves the row untouched.
  if (kind < 0 || kind >= kind_count || kind == built[row]) return;
  // Between a short name and a label only the name cells differ.
  if (isNameKind(kind) && isNameKind(built[row])) {
    buildNameCells(row, kind, true);
    // buildNameCells does not record the kind itself.
    built[row] = kind;
  } else {
    buildRow(row, kind, true);
  }
  // The grid is laid out again around the new widgets.
  grid->recalc();
}

int fx_qv_dir::kindOfText(const FXString& text) {
  for (int kind = 0; kind < kind_count; ++kind)
    if (text == catalogString(kind_names[kind])) return kind;
  return no_kind;
}

field_link* fx_qv_dir::cell(int row, int column) const {
  if (row < 0 || row >= Rows || column < 1 || column > Columns) return nullptr;
  return cells[row][column - 1];
}

// --- the toolkit ---

void fx_qv_dir::create() {
  fx_form_view::create();
  // The first row's name cell gets the focus only once the widgets exist.
  if (cells[0][0]) focusField(cells[0][0]);
}

void fx_qv_dir::layout() {
  // The letters take the width of the check buttons and the spacing of
  // their group, which the look decides.
  for (int row = 0; row < Rows; ++row) {
    // Column 3's cell is a group of buttons only outside long-name rows.
    auto* group = built[row] == FAT_ENTRY_LONG_NAME ? nullptr : dynamic_cast<qv_field_group*>(cells[row][2]);
    auto* flag = group ? dynamic_cast<fx_logic*>(group->firstField()) : nullptr;
    if (!flag) continue;
    const FXint width = flag->getDefaultWidth();
    auto* row_frame = static_cast<FX::FXHorizontalFrame*>(letters[0]->getParent());
    row_frame->setHSpacing(group->getHSpacing());
    for (FXLabel* letter : letters) {
      // Letters already fixed at this width are skipped, so repeated layouts do not reset their
      // hints.
      if (letter->getLayoutHints() & FX::LAYOUT_FIX_WIDTH && letter->getWidth() == width) continue;
      letter->setLayoutHints((letter->getLayoutHints() & ~FX::LAYOUT_FILL_X) | FX::LAYOUT_FIX_WIDTH);
      letter->setWidth(width);
    }
    // Only the first row with buttons is measured. If every row is a long name, the letters keep
    // their earlier widths.
    break;
  }
  // The base layout runs after the widths are set, so it uses them.
  fx_form_view::layout();
}

// --- the fields ---

field_link* fx_qv_dir::firstField(field_iterator** it) {
  auto* walk = new cell_iterator;
  *it = walk;
  // A fresh iterator starts at index 0, which is row 0, column 1.
  return walk->index < Rows * Columns ? cells[0][0] : nullptr;
}

field_link* fx_qv_dir::nextField(field_iterator* it) {
  auto* walk = static_cast<cell_iterator*>(it);
  // The index stops at the end, and every later call returns null.
  if (walk->index < Rows * Columns) ++walk->index;
  return walk->index < Rows * Columns ? cells[walk->index / Columns][walk->index % Columns] : nullptr;
}

// Frees the iterator that firstField allocated.
void fx_qv_dir::endFields(field_iterator* it) { delete it; }

// --- the rows' kinds ---

long fx_qv_dir::onCmdRowKind(FX::FXObject*, FX::FXSelector sel, void*) {
  // Selectors outside the combos' range are not handled.
  const int row = int(FXSELID(sel)) - ID_ROW_KIND;
  if (row < 0 || row >= Rows) return 0;
  const int kind = kindOfText(fromFox(combos[row]->getText()));
  // Storing the kind in the buffer keeps a hand-chosen kind with the sector while it stays cached.
  if (sector_buffer* buffer = cursor ? bufferOfCursor() : nullptr) buffer->viewState[row] = kind;
  changeRowLayout(row, kind);
  redraw();
  return 1;
}

void fx_qv_dir::reloadLayout() {
  sector_buffer* buffer = cursor ? bufferOfCursor() : nullptr;
  if (!buffer) return;
  // Whether the sector can be read is known once it was read.
  buffer->data();
  if (!buffer->readable()) {
    // No kinds can be read from it: the rows stay as they are.
    for (int row = 0; row < Rows; ++row) buffer->viewState[row] = built[row];
    return;
  }
  // Fills viewState with the kinds read from the entries.
  buffer->classifyFatEntries();
  for (int row = 0; row < Rows; ++row) {
    const int kind = buffer->viewState[row];
    if (kind == built[row]) continue;
    changeRowLayout(row, kind);
    // The combo is set to match the rebuilt row.
    combos[row]->setCurrentItem(kind);
  }
}
