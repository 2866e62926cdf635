// Kelvarn names: the directories of libraries and the coverages of layers.
#include <cctype>
#include <string>

#include "kllib/kldef.h"
#include "kllib/klserver.h"
#include "base/text.h"
#include "mobase/names.h"

namespace {

using base::lower;

// The base library's join of a directory and a name.
bool join(const std::string& dir, const std::string& name, std::string& out) {
  std::string buf(dir.size() + name.size() + 2, '\0');
  if (ejoinC(dir.c_str(), name.c_str(), buf.data(), static_cast<int32_t>(buf.size())) != 0) return false;
  out.assign(buf.c_str());
  return true;
}

// Splits "[.]database.rest" (lower-cased) at its first point: false without one, or when a
// part is empty or unsafe.
bool split(const char* name, std::string& database, std::string& rest) {
  std::string n = lower(name ? name : "");
  if (!n.empty() && n[0] == '.') n.erase(0, 1);
  const size_t point = n.find('.');
  if (point == std::string::npos) return false;
  database = n.substr(0, point);
  rest = n.substr(point + 1);
  return !database.empty() && !rest.empty() && kl_safe_part(database) && kl_safe_part(rest);
}

void put_path(int32_t status, const std::string& path, Fstr out, int32_t& result) {
  result = status;
  if (status != 0) return;
  if (static_cast<int32_t>(path.size()) > out.len()) {
    result = -3;
    return;
  }
  out.set(path);
}

}  // namespace

int32_t kl_library_path(const char* name, std::string& path) {
  path.clear();
  std::string database, library;
  if (!split(name, database, library)) return -1;
  const KlDbRec* def = kl_get_dbdef(database.c_str());
  if (!def) return -2;
  return join(def->location, library, path) ? 0 : -1;
}

int32_t kl_layer_path(const char* name, std::string& path) {
  path.clear();
  std::string database, rest;
  if (!split(name, database, rest)) return -1;
  const size_t point = rest.find('.');
  if (point == std::string::npos) return -1;
  const std::string library = rest.substr(0, point);
  std::string layer = rest.substr(point + 1);
  if (library.empty() || layer.empty()) return -1;
  const KlDbRec* def = kl_get_dbdef(database.c_str());
  if (!def) return -2;
  const std::string location = def->location;
  // A layer the server manages has a name of its own there (never, without a server).
  if (kl_is_layer(name, 0) != 0) {
    int32_t pair[2] = {0, 0};
    char text[256] = "";
    if (kl_server_lookup(name, 0, 0, pair, text, sizeof text) == 0 && text[0] != '\0') layer = text;
  }
  std::string dir;
  return join(location, library, dir) && join(dir, layer, path) ? 0 : -1;
}

void KL_LIBPTH_F(Fstr name, Fstr path, int32_t& status) {
  std::string p;
  const int32_t st = kl_library_path(name.str().c_str(), p);
  put_path(st, p, path, status);
}

void KL_LAYPTH_F(Fstr name, Fstr path, int32_t& status) {
  std::string p;
  const int32_t st = kl_layer_path(name.str().c_str(), p);
  put_path(st, p, path, status);
}
