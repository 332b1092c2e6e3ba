// The drive letter an operation gives the partition it makes or changes,
// taken from the free letters of the disk's computer (bit n of the set is
// the n-th letter from C). A letter taken is held until it is given back or
// becomes the partition's.
#pragma once

#include "engine/ops/prepared_operation.h"

#include <cstdint>

class stddisk;

// Gives back what held holds, then takes a letter for a partition of the
// disk: the requested one ('C'..'Z') when it is free and pending is on, or
// the partition is visible and of a type the operating system mounts;
// without a request, the first free letter for such a partition, none when
// pending is on (the user removed the letter). No letter on a computer that
// does not follow the operating system's letters (QUERY_COMPUTER_MODE 8 or
// more).
void choose_letter(const stddisk* disk, letter_hold& held, uint8_t requested, bool pending, uint32_t hidden_state,
                   uint8_t type);

// Puts the held letter back into its computer's free letters and clears it.
void give_back_letter(letter_hold& held);
