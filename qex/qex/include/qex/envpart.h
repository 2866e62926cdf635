// qex: the steps of the environment part writers and readers that the hand-over runs
// between the parts.
#pragma once

namespace qex {

// Every stack named by the received source block exists in the received stack pool.
bool source_stacks_valid();
// The current level's split line and menu-cancel text into the string pool for the send,
// and their handles freed again afterwards.
void carry_texts();
void release_carried();

}  // namespace qex
