/*
 * Hands out drive letters C to Z from a computer's free_letters mask, one bit per letter, and
 * gives them back. A letter_hold records the computer a letter came from, so give_back_letter can
 * restore the bit through find_computer_by_id without the disk. choose_letter gives back the
 * previous hold before choosing, so a holder never keeps two letters through repeated calls.
 */
#include "engine/ops/letter_choice.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/ops/engine_state.h"

namespace {

constexpr uint8_t first_letter = 'C';
constexpr uint8_t last_letter = 'Z';

bool is_drive_letter(uint8_t l) { return l >= first_letter && l <= last_letter; }
// C maps to bit 0 and Z to bit 23.
uint32_t letter_bit(uint8_t l) { return 1u << (l - first_letter); }

}  // namespace

void give_back_letter(letter_hold& held) {
  // A letter outside C to Z, a hold without a computer, or a computer no longer found just clears
  // the hold.
  if (is_drive_letter(held.letter) && held.has_computer)
    if (da_computer* c = find_computer_by_id(held.computer_id)) c->free_letters |= letter_bit(held.letter);
  held = letter_hold{};
}

void choose_letter(const stddisk* disk, letter_hold& held, uint8_t requested, bool pending, uint32_t hidden_state,
                   uint8_t type) {
  give_back_letter(held);
  da_computer* computer = disk ? disk->computer : nullptr;
  // No computer, or one whose scheme is at or past no_os_letter_scheme, gets no letter; the old
  // hold has still been given back.
  if (!computer || computer->os_letter_scheme >= no_os_letter_scheme) return;

  const bool mounted = hidden_state == HIDDEN_VISIBLE && os_mounts_type(type);
  uint8_t chosen = 0;
  if (is_drive_letter(requested)) {
    // A requested letter is taken only when it is free and the partition is pending or mounted; if
    // not, nothing is chosen and no other letter is tried.
    if ((computer->free_letters & letter_bit(requested)) && (pending || mounted)) chosen = requested;
  } else if (!pending && mounted) {
    // With no letter requested, only a mounted partition that is not pending takes the lowest free
    // letter: with C and D taken it gets E.
    for (uint8_t l = first_letter; l <= last_letter && !chosen; ++l)
      if (computer->free_letters & letter_bit(l)) chosen = l;
  }
  if (!chosen) return;
  computer->free_letters &= ~letter_bit(chosen);
  held.letter = chosen;
  held.has_computer = true;
  held.computer_id = computer->id;
}
