// Selection sets: keys of tables, shared by the bitmap lookup and the file search.
#pragma once
#include <string>

#include "base/fstr.h"

namespace selsys_impl {

// "directory!word!table", the directory resolved, each part but the last without trailing
// blanks.
std::string join_key(Fstr dir, Fstr word, Fstr table);

}  // namespace selsys_impl
