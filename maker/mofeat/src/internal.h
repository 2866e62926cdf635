// mofeat internals shared between its source files.
#pragma once
#include <cstdint>

#include "mobase/slots.h"
#include "mofeat/feat.h"

namespace mofeat_impl {

// Precision codes of coverages.
constexpr int32_t kSingle = 1;
constexpr int32_t kDouble = 2;
constexpr int32_t kAsInputs = 0;  // a derived coverage takes the precision of its inputs

// Session block: what travels on the session stream between the shell and a command.
struct SessionBlock {
  int32_t relates = 0;                      // relates defined in the session
  int32_t new_precision = kSingle;          // precision of coverages created from nothing
  int32_t derived_precision = kAsInputs;    // precision of coverages derived from others
  bool initialised = false;                 // FEATINIT has run
};
SessionBlock& session();
// The precision of coverages created from nothing: CPRSET's choice, else the session's.
int32_t new_precision();

// Slot block: the routines registered in the feature slots.
struct SlotBlock {
  SlotRoutine routine[kFeatSlots] = {};
};
SlotBlock& slots();

}  // namespace mofeat_impl
