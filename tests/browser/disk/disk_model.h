// A small machine for the disk browser's tests, in the fake engine: the
// local computer with a plain disk (its MBR, a primary partition with
// letter F, an extended partition's table with two logical partitions
// lettered D and F, and free space at its end) and a disk with an overlay
// whose free space the program cannot use; beside it an archive computer
// with one disk.  The tests of the items and of their texts share it.
#pragma once

#include "browser/disk/FXZDaItem.h"
#include "browser/support/fake_engine.h"

#include <memory>
#include <string>
#include <vector>

class FXZDaBrowser;

namespace disktest {

// Answers of a holder: its first sector and sector count, and more.
fake_answers region(engine_word start, engine_word sectors, fake_answers more = {});
fake_answers partition(engine_word start, engine_word sectors, bool primary, engine_word letter,
                       fake_answers more = {});
fake_answers table(engine_word start, bool root);

struct DiskModel {
  DiskModel();

  fake_engine engine;
  fake_computer* local = nullptr;
  fake_computer* archive = nullptr;
  fake_disk* plain = nullptr;     // id 1
  fake_disk* overlay = nullptr;   // id 2
  fake_disk* archived = nullptr;  // id 9
  fake_holder* primary = nullptr;
  fake_holder* firstLogical = nullptr;
  fake_holder* secondLogical = nullptr;
  fake_holder* freeSpace = nullptr;
};

// The children of an item (null: the computer's) as the enumerator gives
// them, each a clone the caller owns.
std::vector<std::unique_ptr<FXZDaItem>> children(FXZDaBrowser& browser, FXZDaItem* item);

// Sets ICU's default locale to en_US and sets up the number formats the
// size texts need (once per process).
void pinLocale();

std::string utf8(const FXString& s);

}  // namespace disktest
