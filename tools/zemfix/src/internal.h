// zemfix: helpers shared by its source files.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "zemfix/zemfix.h"

namespace zemfix {

// "file:line: " (or "file: " without a line).
std::string where(const std::string& file, int line);
using base::lower;
using base::upper;
bool read_int(const std::string& s, int64_t& v);
bool read_real(const std::string& s, double& v);
bool read_single(const std::string& s, float& v);
// A dataset name: letters, digits, "_", "-", ".", "$"; not "." or "..".
bool good_name(const std::string& s);
// "" when the definition is one the feature library takes, else what is wrong.
std::string check_item_def(const std::array<int32_t, 11>& def);
// The value text of an item as the model keeps it; `error` says what is wrong with it.
std::string canonical_value(const Item& it, const std::string& text, bool quoted, std::string& error);

// The further parts of a workspace (wsfix.cpp): a part of the description, and the further
// files of a table just written.
void build_part(const WorkspacePart& p, const std::string& workspace);
void build_table_files(const Table& t, const std::string& workspace);
// A stack directory with its stack file (stackfix.cpp).
void build_stack(const WorkspacePart& p, const std::string& workspace);

}  // namespace zemfix
