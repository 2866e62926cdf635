// Tokens of a text as the base library splits them, with the position where each begins.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "base/fstr.h"

namespace clitoken {

struct Tokens {
  std::vector<std::string> words;
  std::vector<int32_t> starts;  // 1-based
  int32_t status = 0;           // the splitter's: 0, or -1 when there were more than asked for
};

Tokens split(Fstr text, int32_t max);

}  // namespace clitoken
