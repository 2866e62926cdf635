// mobase: the call-back slot tables through which library exports reach program routines.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// A routine behind a slot, stored untyped; each export knows its slot's real signature.
using SlotRoutine = void (*)();

// A (table, slot, routine) triple made by BASE_Call (or mofeat's FEAT_Call), installed by
// CALL_SetCall. The installer is the owning library's own, so one CALL_SetCall serves both.
struct CallEntry {
  void (*install)(int32_t slot, SlotRoutine routine);
  int32_t slot;
  SlotRoutine routine;
};

constexpr int32_t kBaseSlots = 80;  // base slots 1 .. 79

MO_EXPORT CallEntry BASE_Call(const int32_t& slot, SlotRoutine routine);
MO_EXPORT void CALL_SetCall(const CallEntry& entry);
// The routine in a base slot, or null when the slot is empty (used by mobase's own exports).
MO_EXPORT SlotRoutine BASE_Slot(int32_t slot);

template <typename F>
inline SlotRoutine slot_routine(F* f) {
  return reinterpret_cast<SlotRoutine>(f);
}
template <typename F>
inline F* slot_as(SlotRoutine r) {
  return reinterpret_cast<F*>(r);
}
