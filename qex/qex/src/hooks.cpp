// The interim behaviour of the routines the core reaches in its neighbours.
#include "qex/hooks.h"

#include <algorithm>
#include <ctime>

#include "qex/core.h"

namespace qex {

namespace {

void no_iac(Fstr line, int32_t& length) {
  line.clear();
  length = 0;
}

void date_text(const int32_t& form, Fstr text, int32_t& length, int32_t& status) {
  text.clear();
  length = 0;
  status = 0;
  if (form != 5) return;
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  ::localtime_r(&now, &tm);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, "%d %b %y %H:%M:%S %A", &tm);
  text.set(std::string_view(buf, n));
  length = std::min(static_cast<int32_t>(n), text.len());
}

void no_menu(const int32_t&, const int32_t*, int32_t& picked, Fstr line, int32_t& length, int32_t& status) {
  picked = 0;
  line.clear();
  length = 0;
  status = -1;
}

void no_cell(Fstr line, int32_t& length) {
  line.clear();
  length = 0;
}

void no_start(int32_t&, Fstr, Fstr, const int32_t&, int32_t& status) { status = -1; }

void data_finished(const int32_t&) {
  core().line.data_active = 0;
  core().line.data_depth = 0;
}

}  // namespace

Hooks default_hooks() {
  Hooks h{};
  h.iac_read = no_iac;
  h.set_delimiters = [](const SpecialSetting&) {};
  h.date_text = date_text;
  h.menu_manager = no_menu;
  h.menu_cell = no_cell;
  h.menu_start = no_start;
  h.menu_place = [](const int32_t*, const int32_t*, Fstr) {};
  h.menu_end = [](const int32_t&, const int32_t&) {};
  h.data_end = data_finished;
  h.prompt = [] {};
  h.abbreviate = [](Fstr, int32_t&, int32_t& status) { status = 0; };
  h.frame_push = [] {};
  h.frame_pop = [] {};
  h.clear_lines = [] {};
  h.flush_messages = [] {};
  return h;
}

}  // namespace qex
