// The fixed-field entries of identification: IMGIDN, IMGTYP, IMGEXI, IMGTYN, IMGKND.
#include <algorithm>
#include <string>

#include "imginf/imginf.h"
#include "mobase/chr.h"

namespace {

// Carries fixed-field names into identification and the results back out. The name is cut to the
// smaller of the given length and the field, then stripped of trailing blanks and nulls, so
// padding does not become part of a path.
std::string field_text(Fstr name, int32_t length) {
  const size_t n = static_cast<size_t>(length < 0 ? 0 : length);
  std::string s(name.all().substr(0, std::min(n, static_cast<size_t>(name.len()))));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

void IMGTYP(Fstr name, const int32_t& length, Fstr found, int32_t& code, int32_t& status) {
  status = 0;
  // The length must be below the name field's size; at that size the call fails before
  // identification, leaving code and found untouched.
  if (length >= kImageNameField) {
    status = -1;
    return;
  }
  std::string f;
  int32_t c = -1;
  const int32_t r = img_identify(field_text(name, length).c_str(), f, c);
  // A found name longer than the caller's field would be a different path: not identified.
  if (r < 0 || f.size() > static_cast<size_t>(found.len())) {
    code = -1;
    found.clear();
    status = -1;
    return;
  }
  code = c;
  found.set(f);
}

void IMGIDN(int32_t& code, Fstr name, Fstr found, int32_t& status) {
  // Cleared before the call because IMGTYP can return early without writing them.
  found.clear();
  code = -1;
  status = 0;
  IMGTYP(name, LENCHR(name), found, code, status);
}

void IMGTYN(Fstr name, const int32_t& length, Fstr type_name, int32_t& exists, int32_t& status) {
  if (length >= kImageNameField) {
    exists = -1;
    status = -1;
    return;
  }
  std::string t;
  exists = img_type_of(field_text(name, length).c_str(), t);
  type_name.set(t);
  status = 0;
}

void IMGEXI(Fstr name, Fstr type_name, int32_t& exists) {
  // The status is dropped, so an overlong name shows up only as exists being -1.
  exists = 0;
  type_name.set("UNKNOWN");
  int32_t status = 0;
  IMGTYN(name, LENCHR(name), type_name, exists, status);
}

void IMGKND(Fstr name, const int32_t& flag, int32_t& result) {
  // The kind test's answer is reduced to 1 or 0.
  result = img_kind_test(std::string(name.trim()).c_str(), flag) ? 1 : 0;
}
