// mobase internals: the installation names behind ANAME's kinds below -17.
#pragma once
#include <cstdint>
#include <string>

namespace mobase_impl {

// True when the kind is one of the installation kinds; `full` then holds the resolved name
// (empty when ZEMHOME is unset).
bool installation_name(const std::string& name, int32_t kind, std::string& full);

}  // namespace mobase_impl
