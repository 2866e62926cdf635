// mobase internals: the pool of logical unit numbers shared by text files, scratch units and
// record files, and the creation of scratch files.
#pragma once
#include <cstdint>
#include <string>

namespace mobase_impl {

constexpr int32_t kMaxUnit = 512;  // units 1 .. 512

// One pool entry: taken or free, the name of the file on it, and the routine that closes
// whatever its owning module keeps for it (run when the unit is given back).
struct UnitEntry {
  bool taken = false;
  std::string name;
  void (*release)(int32_t unit) = nullptr;
};

// The unit pool, one instance.
struct UnitPool {
  UnitEntry units[kMaxUnit + 1];
};
UnitPool& unit_pool();

// Lowest free unit, -1 when every unit is taken.
int32_t take_unit();
// Runs the unit's release routine, then frees it. A free or unknown unit is left alone.
void give_unit(int32_t unit);
inline bool unit_taken(int32_t unit) {
  return unit >= 1 && unit <= kMaxUnit && unit_pool().units[unit].taken;
}

// Scratch directory: $TMP, else /tmp.
std::string scratch_dir();
// Creates a new file with an unguessable lower-case name in the scratch directory, exclusively,
// mode 0600; returns its descriptor (read and write) and its name, or -1. The name is
// registered for an immediate end (intr.h) from before the file exists until drop_scratch.
int create_scratch(std::string& name);
// Removes a scratch file and gives back its registration.
void drop_scratch(const std::string& name);
// Records the cause of a failed write (or creation) of a scratch file for the next error message.
void scratch_failed(int err);

}  // namespace mobase_impl
