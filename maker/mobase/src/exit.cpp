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

void TRACEBACK() {
  const std::string& r = messages().routine;
  std::fprintf(stdout, "Traceback: %s\n", r.empty() ? "(no routine named)" : r.c_str());
  std::fflush(stdout);
}
