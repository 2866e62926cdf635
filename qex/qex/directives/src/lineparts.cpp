// Line pieces the directives of sources, messages and the terminal share.
#include "qex/lineparts.h"

#include <algorithm>
#include <string>

#include "qex/dirline.h"
#include "mobase/chr.h"
#include "qex/line.h"
#include "qex/quote.h"

namespace qex::dir {

// Puts quoted strings back into the whole line, checks that a line ends, and reads a plain integer
// from a token.
bool restore_line() {
  LineBlock& l = line_block;
  int32_t st = 0;
  QEXRRV(l.line, l.length, 0, st);
  return st == 0;
}

bool ends_here() { return next_token().cls == kEnd; }

bool integer_of(std::string_view token, int32_t width, int32_t& value) {
  const std::string t(strip(token.substr(0, std::min<size_t>(static_cast<size_t>(std::max(width, 0)), token.size()))));
  // Only digits and signs reach DECINT, so 1.5 and 2e3 are refused here.
  if (t.empty() || t.find_first_not_of("+-0123456789") != std::string::npos) return false;
  int32_t st = 0;
  DECINT(Fstr(t), static_cast<int32_t>(t.size()), value, st);
  return st == 0;
}

}  // namespace qex::dir
