// The probe command's lines for the gateway's cursor, statement, copy and relate slots.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mobase/slots.h"
#include "mofeat/feat.h"

namespace dbprobe {

// One line of output, written at once.
inline void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The routine of a feature slot (the probe ends when the slot is empty).
template <typename F>
F* slot(int n) {
  SlotRoutine r = FEAT_Slot(n);
  if (!r) {
    say("no routine in feature slot " + std::to_string(n));
    std::exit(4);
  }
  return slot_as<F>(r);
}

// Carries out one script line whose verb is one of these slots' (its words after the verb in
// `w`, the whole line in `line`); false for a verb that is not one of them.
bool slot_step(const std::string& verb, const std::vector<std::string>& w, const std::string& line);

}  // namespace dbprobe
