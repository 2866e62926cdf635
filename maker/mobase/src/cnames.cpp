// NUL-terminated forms of the name services.
#include <cstring>
#include <vector>

#include "mobase/names.h"

int32_t ejoinC(const char* dir, const char* name, char* out, int32_t cap) {
  if (!out || cap < 1) return -1;
  out[0] = '\0';
  // The joined name is at most both names and a separator long.
  std::vector<char> field((dir ? std::strlen(dir) : 0) + (name ? std::strlen(name) : 0) + 1, ' ');
  Fstr f(field.data(), static_cast<int32_t>(field.size()));
  int32_t status = 0;
  EJOIN(Fstr(dir ? dir : ""), Fstr(name ? name : ""), f, status);
  const std::string_view joined = f.trim();
  if (status != 0 || joined.size() >= static_cast<size_t>(cap)) return -1;
  std::memcpy(out, joined.data(), joined.size());
  out[joined.size()] = '\0';
  return 0;
}
