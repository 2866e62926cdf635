// Ending a command: the exit export and the end hooks.
#include "mobase/exit.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "internal.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"

namespace mobase_impl {

namespace {
std::vector<void (*)()>& hooks() {
  static std::vector<void (*)()> h;
  return h;
}
bool g_exit_begun = false;
}  // namespace

bool exit_begun() { return g_exit_begun; }

void run_exit_hooks() {
  auto& h = hooks();
  while (!h.empty()) {
    auto f = h.back();
    h.pop_back();
    f();
  }
}

}  // namespace mobase_impl

using namespace mobase_impl;

void BASE_AtExit(void (*hook)()) { hooks().push_back(hook); }

bool BASE_ExitBegun() { return mobase_impl::exit_begun(); }

void AEXEND(const int32_t& kind) {
  g_exit_begun = true;
  if (auto r = BASE_Slot(65)) {
    slot_as<AEXIT_fn>(r)(kind);
    return;
  }
  if (kind != 1) {
    int32_t value = 1;
    EXIT(value);
  }
}

void EXIT(const int32_t& value) {
  static bool ending = false;
  if (!ending) {
    ending = true;
    g_exit_begun = true;
    if (QEXLIVE()) QEXQIT();
    run_exit_hooks();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(value);
}

namespace {

// The routine a message names at its end, as internal consistency messages do ("Invalid type
// (SRCFND)", "Too many points (ARCWRT)."): empty when it names none.
std::string routine_named_in(const std::string& message) {
  std::string line = message.substr(0, message.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
  if (line.size() < 3 || line.back() != ')') return {};
  const size_t open = line.rfind('(');
  if (open == std::string::npos) return {};
  std::string name = line.substr(open + 1, line.size() - open - 2);
  auto word = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return {};
  for (char c : name)
    if (!word(c)) return {};
  return name;
}

}  // namespace

void TRACEBACK() {
  // Only a routine that the fatal message names gives a traceback line.
  std::string r = messages().routine;
  if (r.empty()) r = routine_named_in(messages().last);
  if (r.empty()) return;
  std::fprintf(stdout, "Traceback: %s\n", r.c_str());
  std::fflush(stdout);
}
