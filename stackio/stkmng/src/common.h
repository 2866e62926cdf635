// What the describers share: the full path of a dataset name, its file part, the report
// lines and the non-fatal message of a failed description.
#pragma once
#include <string>
#include <vector>

#include "base/fstr.h"

namespace stkmng {

// The name as a full path (as a user gives it) with its last component lower-cased, as
// dataset names are.
std::string full_path(Fstr name);
// The name as a full path, its case kept (image files).
std::string full_name(Fstr name);
// The part of a path after its last "/".
std::string file_part(const std::string& path);
// The template with the values queued before it, substituted.
std::string filled(const char* tmpl);
// A centred line of 79 characters.
std::string centred(const std::string& text);
// Writes the lines through the report-line writer (a blank line as a single blank): 0, or 1
// at the first failed write.
int32_t write_lines(const std::vector<std::string>& lines);
// The non-fatal message with the name as its value.
void report(const char* tmpl, const std::string& name);

// The end of a description's gathering: after a failure (st non-zero) the kind's message when
// printing, status -1 and false (the made-flag stays 0); else the made-flag and the two name
// texts (the file part of the path, the path) set, status 0 and true.
template <typename Block>
bool gathered(Block& b, int32_t st, int32_t print, const char* message, Fstr name, const std::string& path,
              int32_t& status) {
  if (st != 0) {
    if (print) report(message, name.str());
    status = -1;
    return false;
  }
  b.made = 1;
  b.texts[0].f().set(file_part(path));
  b.texts[1].f().set(path);
  status = 0;
  return true;
}

}  // namespace stkmng
