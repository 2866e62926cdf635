// zemfix: number texts that read back exactly.
#include <charconv>
#include <cmath>

#include "zemfix/zemfix.h"

namespace zemfix {

std::string num(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string num_single(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
  return std::string(buf, r.ptr);
}

}  // namespace zemfix
