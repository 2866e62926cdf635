// mofeat: the feature library's life, its call-back slot table and its session state blocks.
#pragma once
#include <cstdint>
#include "mobase/export.h"
#include "mobase/slots.h"

constexpr int32_t kFeatSlots = 65;  // feature slots 1 .. 64

// Starts the library (idempotent); status 0. In a command that the session started (the
// setting ZEM_SESSION holds the session's process id) it runs feature slot 6 with that id.
MO_EXPORT void FEATINIT(int32_t& status);
// Closes the library at the end of a command; status 0.
MO_EXPORT void FEATEND(int32_t& status);
// Block-data initialiser: the library's session state to its initial values.
MO_EXPORT void MIXINT();

// A feature slot's call entry for CALL_SetCall; the entry's installer fills the feature
// library's own table (slots outside 1 .. 64 are ignored).
MO_EXPORT CallEntry FEAT_Call(const int32_t& slot, SlotRoutine routine);
// The routine in a feature slot, or null when the slot is empty or out of range.
MO_EXPORT SlotRoutine FEAT_Slot(int32_t slot);

// Session state blocks on the current stream (layouts: docs/formats.md). A receiver that
// meets another tag, a bad count, a bad value or the end of the stream ends the command
// "FATAL" with "End of SFILE (<receiver>)".
// REL: the session's relates (none can be defined yet: the count is 0).
MO_EXPORT void RELRCV();
MO_EXPORT void RELSND();
// C: the precision defaults for coverages.
MO_EXPORT void CRCV();
MO_EXPORT void CSND();
// ISP: the feature library's remaining session settings (none yet).
MO_EXPORT void ISPRCV();
MO_EXPORT void ISPSND();
