// The probe command's lines for the gateway's cursor, statement, copy and relate slots.
#pragma once
#include <string>
#include <vector>

namespace dbprobe {

// Carries out one script line whose verb is one of these slots' (its words after the verb in
// `w`, the whole line in `line`); false for a verb that is not one of them.
bool slot_step(const std::string& verb, const std::vector<std::string>& w, const std::string& line);

}  // namespace dbprobe
