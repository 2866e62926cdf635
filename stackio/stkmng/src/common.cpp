// The full path, file part, report lines and messages of the describers.
#include "common.h"

#include <cstring>

#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/pager.h"
#include "mobase/wsnames.h"

namespace stkmng {

std::string full_name(Fstr name) {
  Ftext<1024> full;
  ANAME(name, full, 0);
  // When ANAME leaves the field blank, the name is used as given instead of an empty path.
  return full.f().blank() ? name.str() : full.str();
}

std::string full_path(Fstr name) { return wsn_lower_dataset(full_name(name)); }

std::string file_part(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A path without a slash is returned whole; one ending in a slash gives an empty string.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string filled(const char* tmpl) {
  char out[512];
  int32_t n = 0;
  MESSUB(Fstr(tmpl), Fstr(out), n);
  // A negative length is taken as 0, since casting it to size_t would give a huge count.
  return std::string(out, static_cast<size_t>(n < 0 ? 0 : n));
}

std::string centred(const std::string& text) {
  char line[79];
  Fstr f(line);
  f.set(text);
  CHRJST(f, 0);
  return std::string(line, sizeof line);
}

int32_t write_lines(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    char b[79];
    // Blank lines go out one character wide, the others as the full 79.
    Fstr f(b, l.empty() || l == " " ? 1 : static_cast<int32_t>(sizeof b));
    f.set(l.empty() ? " " : l);
    int32_t status = 0;
    P23WRT(f, status);
    if (status != 0) return 1;
  }
  return 0;
}

void report(const char* tmpl, const std::string& name) {
  // The name must be queued before NONFTL, which substitutes it for %1%.
  meschrC(name.c_str(), -1);
  NONFTL(Fstr(tmpl), -1);
}

}  // namespace stkmng
