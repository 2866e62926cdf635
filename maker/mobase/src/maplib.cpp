// The names of map libraries, history names and the platform form of paths.
#include "mobase/maplib.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "internal.h"
#include "mobase/names.h"

namespace {

std::string lower(std::string s) {
  // The cast keeps std::tolower defined for bytes above 127, which a signed char would pass as
  // negative numbers.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string join(const std::string& dir, const std::string& name) {
  // An empty dir adds no slash, so the name stays relative, and a trailing slash is not doubled:
  // "a/" and "b" give "a/b".
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The path of a kind, empty when there is none.
std::string maplib_path(const std::string& library, const std::string& name, int32_t kind) {
  switch (kind) {
    case 101: {
      const std::string home = mobase_impl::zem_home();
      return home.empty() ? std::string() : join(join(home, "maplib"), "qiro");
    }
    case 1:
      return library.empty() ? std::string() : join(library, "qiro");
    case 2:
      return library.empty() ? std::string() : join(library, "index");
    case 0:
      // Only this kind uses the name, and only the name is lowered: "/m/Lib" and "ROADS" give
      // "/m/Lib/roads".
      return library.empty() || name.empty() ? std::string() : join(library, lower(name));
    default:
      return {};
  }
}

}  // namespace

void MLNAME(Fstr library, Fstr name, const int32_t& kind, Fstr path) {
  const std::string p = maplib_path(library.str(), name.str(), kind);
  // A path that does not fit is cleared, not cut; one of exactly path.len() characters fits.
  if (static_cast<int32_t>(p.size()) > path.len())
    path.clear();
  else
    path.set(p);
}

int32_t mlnameC(const char* library, const char* name, int32_t kind, char* out, int32_t cap) {
  if (!out || cap < 1) return -1;
  out[0] = '\0';
  const std::string p = maplib_path(library ? library : "", name ? name : "", kind);
  // The equal case fails too, because the closing zero needs a byte: nine characters need a cap of
  // 10.
  if (p.empty() || p.size() >= static_cast<size_t>(cap)) return -1;
  std::copy(p.begin(), p.end(), out);
  out[p.size()] = '\0';
  return 0;
}

void HSTNAM_F(Fstr name, Fstr history) {
  const std::string n = name.str();
  // One lower-case letter anywhere decides the suffix: "Job" gives "Job_h", "JOB1" gives "JOB1_H".
  const bool has_lower = std::any_of(n.begin(), n.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
  const std::string h = n + (has_lower ? "_h" : "_H");
  if (n.empty() || static_cast<int32_t>(h.size()) > history.len())
    history.clear();
  else
    history.set(h);
}

void UNIX2WIN(Fstr path, Fstr out) { out.set(path.trim()); }

void ConvertUNIX2WINPath(char*, int32_t) {}
