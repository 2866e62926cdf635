// Helpers of the gateway tests in which this process plays the session: a command's end as an
// exception, and the last message mobase issued.
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"
#include "mobase/mes.h"

namespace gwtest {

// A command's end (base slot 65) as an exception.
struct Ended {
  int32_t kind;
};
inline void exit_routine(const int32_t& kind) { throw Ended{kind}; }

inline std::string last_message() {
  char text[1024];
  int32_t n = 0;
  MESLST(Fstr(text, sizeof text), n);
  return std::string(Fstr(text, sizeof text).trim());
}

}  // namespace gwtest
