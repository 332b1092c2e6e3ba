#include "editor/support/editor_fixture.h"

#include <algorithm>

image_drives::image_drives(const std::vector<std::string>& entries, uint64_t bytes,
                           const std::function<void(const tool_temp_dir&)>& prepare) {
  std::string list;
  for (const std::string& entry : entries) {
    // The part before '?' names the file to create, while the whole entry, options included, goes
    // into the ':'-separated list; "a.img?x" creates a.img and lists the path ending in a.img?x.
    const std::string name = entry.substr(0, entry.find('?'));
    make_image(dir_.file(name), bytes);
    if (!list.empty()) list += ':';
    list += dir_.file(entry);
  }
  // prepare runs after the files exist and before the drives scan them.
  if (prepare) prepare(dir_);
  drives_ = std::make_unique<local_drives>(list);
  // On a count mismatch, the scan messages appear in the failure output.
  EXPECT_EQ(drives_->count(), entries.size()) << drives_->scan_messages();
}

image_drives::~image_drives() {
  // Buffers hold disk pointers: no buffer may outlive the drives.
  qv_closeEditorLists();
}

std::string bytes_of(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

disk_position at(stddisk* disk, uint32_t sector, uint32_t offset, uint8_t pane, uint8_t nibble) {
  disk_position p;
  p.init(disk, sector, offset, pane, nibble);
  return p;
}

fake_view::fake_view(fake_host& host, stddisk* disk, uint32_t first, uint32_t count)
    : sector_view(&host, disk, first, count, &host.cursor) {}

fake_view::~fake_view() = default;

void fake_view::redraw() {
  ++redraws;
  log.push_back("redraw");
}

void fake_view::redrawAt(const disk_position* p) {
  log.push_back("redrawAt " + std::to_string(p->sector) + ":" + std::to_string(p->offset));
}

void fake_view::redrawCursor(bool current) {
  log.push_back(current ? "redrawCursor current" : "redrawCursor previous");
}

void fake_view::redrawCursorAll(bool current) {
  log.push_back(current ? "redrawCursorAll current" : "redrawCursorAll previous");
}

void fake_view::makeVisible(field_link*) {
  log.push_back("makeVisible");
  if (on_make_visible) on_make_visible();
}

void fake_view::getBlock(disk_position* out) {
  // The block is taken from the anchor and the cursor, and then it gets this view's disk.
  qv_orderedBlock(anchor, *cursor, out);
  out->disk = disk;
}

void fake_view::moveTo(uint32_t sector, uint32_t offset) {
  disk_position target = *cursor;
  target.sector = sector;
  target.offset = offset;
  cursor->moveTo(target);
  // Tells the view after the cursor has moved, as a user's step would.
  cursorMoved(nullptr);
}

int scripted_prompt::askSaveSector(FX::FXWindow*, sector_buffer* buffer) {
  asked.push_back(buffer->sector());
  if (on_ask) on_ask();
  // Each question uses up one answer; once the script is empty the answer is cancel, but the
  // question is still recorded.
  if (answers.empty()) return SAVE_ANSWER_CANCEL;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

int scripted_prompt::askSaveSectors(FX::FXWindow*, const std::vector<sector_buffer*>& buffers) {
  std::vector<uint32_t> sectors;
  for (const sector_buffer* b : buffers) sectors.push_back(b->sector());
  asked_together.push_back(sectors);
  if (on_ask) on_ask();
  if (answers.empty()) return SAVE_ANSWER_CANCEL;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}
