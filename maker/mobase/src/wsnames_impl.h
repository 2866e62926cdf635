// mobase internals: the names ANAME gives by the naming service of workspaces, and full paths.
#pragma once
#include <cstdint>
#include <string>

namespace mobase_impl {

constexpr int32_t kNameFull = 0;  // a user's name as a full path
constexpr int32_t kNamePat = 18;  // the PAT data file of a coverage
constexpr int32_t kNameLog = 31;  // the log file of a dataset
constexpr int32_t kNamePax = 29;  // the polygon record file an edit keeps ("pax.adf" / "pax")

// ANAME kind 0: environment references ($NAME, ${NAME}) substituted, made absolute and
// normalised; "" for an empty name.
std::string full_path(const std::string& name);
// The kinds answered by the naming service: the log file (31), the PAT data file (18) and the
// TIN file codes (51 .. 55, 74, 75, 81 .. 85, 87, 88). True for these kinds; `full` then holds
// the path ("" for a blank name).
bool workspace_name(const std::string& name, int32_t kind, std::string& full);

}  // namespace mobase_impl
