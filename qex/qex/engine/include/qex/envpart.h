// qex: the steps of the environment part writers and readers that the hand-over runs
// between the parts.
#pragma once
#include <cstdint>
#include <vector>

namespace qex {

// The stacks the interpreter's blocks name (source block, threads, fault stack): after a
// receipt each must be a chain of cells in use of the received stack pool.
std::vector<int32_t> held_stacks();
// Forgets them all (without walking them): for a state found broken.
void drop_held_stacks();
// The current level's split line and menu-cancel text into the string pool for the send,
// and their handles freed again afterwards.
void carry_texts();
void release_carried();

}  // namespace qex
