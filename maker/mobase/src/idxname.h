// mobase internals: the names of a coverage's spatial index files (ANAME 46-48, FNAME 49, 93).
#pragma once
#include <cstdint>
#include <string>

namespace mobase_impl {

// True when the kind names an index file; `full` then holds its path inside the coverage
// (empty for a blank coverage name).
bool index_name(const std::string& cover, const std::string& word, int32_t kind, std::string& full);

}  // namespace mobase_impl
