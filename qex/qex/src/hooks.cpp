// The interim behaviour of the routines the core reaches in its neighbours.
#include "qex/hooks.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "afile/afile.h"
#include "mobase/base.h"
#include "mobase/chr.h"
#include "mobase/cmdtim.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "qex/blocksys.h"
#include "qex/core.h"
#include "qex/envfile.h"
#include "qex/qexmsg.h"
#include "qex/subst.h"
#include "qex/tok.h"

namespace qex {

namespace {

// With no status argument, a blank line of length 0 is the caller's only sign that nothing was
// read.
void no_iac(Fstr line, int32_t& length) {
  line.clear();
  length = 0;
}

// Only form 5 yields a text. Other forms return a blank text and length 0, yet status is 0 there
// too, so callers must look at the length.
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
  // In the C locale the part before the weekday takes 19 characters, so a Monday gives 25. A field
  // of 20 then reports 20, never more than it can hold.
  length = std::min(static_cast<int32_t>(n), text.len());
}

// Fills both the menu_manager hook and the manager entry of the menu table, so a change here
// reaches both.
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

// Reports success and leaves the text and the last argument as they came, so a line passes through
// unchanged, whereas no_expression fails with -1.
void no_functions(int32_t& status, Fstr, int32_t&) { status = 0; }

void no_expression(Fstr, const int32_t&, Fstr result, int32_t& length, int32_t& status) {
  result.clear();
  length = 0;
  status = -1;
}

// The output text is left untouched on this failure; only the length is zeroed.
void no_quote(Fstr, const int32_t&, Fstr, int32_t& capacity_length, int32_t& status) {
  capacity_length = 0;
  status = -2;
}

// capacity_length works both ways: the room on entry, the number of characters returned on exit.
// With 12 characters unquoted and room for 8, the first 8 are returned, capacity_length becomes 8
// and status -1.
void scan_unquote(Fstr text, const int32_t& length, Fstr out, int32_t& capacity_length, int32_t& status) {
  std::string in(text.data(), static_cast<size_t>(std::clamp(length, 0, text.len())));
  std::string got(in.size() + 1, '\0');
  const int32_t n = evl_Unquote(in.c_str(), got.data(), static_cast<int32_t>(got.size()));
  // The room is the smaller of the caller's figure and the field itself. It must be taken before
  // capacity_length is overwritten below.
  const int32_t capacity = std::min(capacity_length, out.len());
  status = n > capacity ? -1 : 0;
  capacity_length = std::clamp(n, 0, std::max(capacity, 0));
  out.sub(0, std::max(capacity, 0)).set(std::string_view(got.data(), static_cast<size_t>(capacity_length)));
}

// Only tells the user about the switch; no caching state is changed here.
void kfile_report(const int32_t& on) {
  INFORM(Fstr(on ? "QEX file caching (KFILE) is now ON" : "QEX file caching (KFILE) is now OFF"), -1);
}

int32_t nothing_described(const int32_t&) { return 0; }
// The value routines have no status, so each sets its output to blank or zero rather than leave
// the caller's old contents there.
void no_text(const int32_t&, const int32_t&, Fstr value) { value.clear(); }
void no_double(const int32_t&, const int32_t&, double& value) { value = 0; }
void no_int(const int32_t&, const int32_t&, int32_t& value) { value = 0; }
void no_real(const int32_t&, const int32_t&, float& value) { value = 0; }
void no_menu_key(const int32_t&, Fstr key, int32_t& length) {
  key.clear();
  length = 0;
}
int32_t nothing_exists(const int32_t&, Fstr, const int32_t&) { return 0; }

// The command library's own parameter hook: one keyword.
void library_show(Fstr result, Fstr text, int32_t& status) {
  // CHRCAS works on a 128-character copy, so the caller's text stays as given.
  Ftext<128> word(text.trim());
  CHRCAS(word);
  if (word.trim() == "PIZZA") {
    result.set("'double cheese', with olives, mushrooms, and tomatoes");
    status = 0;
    return;
  }
  result.clear();
  status = 1;
}

// Until the menu library runs &DATA blocks, a block that reaches its &END is reported, its
// file kept; a block whose source level ends is aborted and its file removed.
void data_finished(const int32_t& run) {
  Core& c = core();
  // The unit is closed before the file can be deleted below, and zeroed so that a second call does
  // not close it again.
  if (c.eng.data_unit > 0) ACLOSE(c.eng.data_unit);
  c.eng.data_unit = 0;
  c.line.data_active = 0;
  c.line.data_depth = 0;
  if (run) {
    QEXMSG(2, Fstr("Unable to execute &DATA block"));
    return;
  }
  QEXMSG(0, Fstr("Aborting &DATA block"));
  // The outcome of the deletion is not passed on; the abort message has already been given.
  int32_t st = 0;
  ADELET(c.eng.data_file, st);
}

void read_response(Fstr prompt, Fstr dflt, const int32_t&, Fstr result, int32_t& length, int32_t& status) {
  TTWLIN(prompt, prompt.lenchr());
  int32_t n = 0;
  TTREAD(result, n, status);
  // The default replaces only a successful, empty reply. After a failed read the status goes back
  // to the caller and no default is filled in.
  if (status == 0 && n == 0) {
    result.set(dflt.trim());
    n = dflt.lenchr();
  }
  length = std::min(n, result.len());
}

// The menu system before it is registered: nothing stored, nothing on display.
MenuSystem no_menu_system() {
  // An entry not assigned below keeps its default value, which for a plain function pointer is
  // null, so a new member of MenuSystem needs a line here too.
  MenuSystem m{};
  m.known = [](Fstr, const int32_t&, int32_t& id) { id = 0; };
  m.open = [](Fstr, int32_t& handle, int32_t& status) {
    handle = 0;
    status = -1;
  };
  m.check = [](const int32_t&, Fstr, const int32_t&, int32_t& status) { status = -3; };
  m.next = [](const int32_t&, Fstr line, int32_t& length, int32_t& status) {
    line.clear();
    length = 0;
    status = -1;
  };
  m.close = [](const int32_t&) {};
  m.read = [](const int32_t&, const int32_t&, int32_t& status) { status = -1; };
  m.compile = [](const int32_t&, int32_t& status) { status = -1; };
  m.store = [](const int32_t&, Fstr, Fstr, int32_t& id) { id = 0; };
  m.used = [](const int32_t&, const int32_t&, const int32_t&, int32_t& status) { status = 0; };
  m.copy = [](const int32_t&, Fstr, Fstr, int32_t&) {};
  m.load = [](const int32_t&, const int32_t&) {};
  m.enable = [](const int32_t&, const int32_t&, Fstr, const int32_t&, int32_t& status) { status = -1; };
  m.save = [](const int32_t&, const int32_t&) {};
  // The corners come from the source block, whose dmenxy travels in the SOURCE part, so after a
  // hand-over these are the sender's.
  m.extent = [](float& xmin, float& ymin, float& xmax, float& ymax) {
    const auto& a = core().src.dmenxy;
    xmin = a[0];
    ymin = a[1];
    xmax = a[2];
    ymax = a[3];
  };
  m.start = [](const int32_t&, const int32_t&, Fstr, int32_t& status) { status = -1; };
  m.stop = [](const int32_t&, const int32_t&) {};
  m.place = [](const int32_t*, const int32_t*, Fstr) {};
  m.shown = [](const int32_t&) -> int32_t { return 0; };
  m.sync = [](const int32_t&) {};
  m.manager = no_menu;
  m.popup = [](const int32_t&, const int32_t&, const int32_t&, Fstr, int32_t& pick) { pick = 0; };
  m.message = [](Fstr, const int32_t&) {};
  m.out_open = [] {};
  // Reports success though the line is dropped, so a caller writing menu output carries on as if
  // it had been shown.
  m.out_line = [](const int32_t&, Fstr, int32_t& status) { status = 0; };
  m.out_wait = [] {};
  m.rect = [](const int32_t&, int32_t& x, int32_t& y, int32_t& height, int32_t& width, int32_t& status) {
    x = y = height = width = 0;
    status = -1;
  };
  m.tablet_read = [](Fstr, const int32_t&, const int32_t&, int32_t& status) { status = -99; };
  m.tablet_corners = [](const float&, const float&, const float&, const float&) {};
  m.tablet_locate = [](int32_t& status) { status = -1; };
  m.open_stores = [] {};
  m.close_stores = [] {};
  m.prepare = [] {};
  m.window_start = [](int32_t& status) { status = -2; };
  // There is no status here, so a size of 0 by 0 is the only sign that no screen is known.
  m.screen_size = [](int32_t& width, int32_t& height) { width = height = 0; };
  m.topmost = [](const int32_t&) {};
  return m;
}

}  // namespace

// Builds the whole table by value. Some entries do real work, such as unquoting, reading a
// response or ending a &DATA block; others only return a fixed answer or do nothing; and a few
// lead straight to existing routines such as QEXABB and MESFSH.
Hooks default_hooks() {
  Hooks h{};
  h.iac_read = no_iac;
  h.evaluate = no_functions;
  h.expression = no_expression;
  h.quote = no_quote;
  h.unquote = scan_unquote;
  h.kset = kfile_report;
  h.response = read_response;
  h.timed_message = [](Fstr text, const int32_t& seconds, const int32_t&) { CMDTIM(text, seconds); };
  h.terminal_select = [](Fstr, int32_t& status) { status = -1; };
  h.input_device = [](int32_t&, int32_t& status) { status = -1; };
  h.dialog_lines = [](const int32_t&) {};
  h.set_delimiters = [](const SpecialSetting&) {};
  h.date_text = date_text;
  h.menu_manager = no_menu;
  h.menu_cell = no_cell;
  h.menu_start = no_start;
  h.menu_place = [](const int32_t*, const int32_t*, Fstr) {};
  h.menu_end = [](const int32_t&, const int32_t&) {};
  h.menu_on = [](const int32_t&) -> int32_t { return 0; };
  // SMGSND and SMGRCV call this pair, and both sides must agree on the layout: for each store a
  // count, the record length, the records and two bit lists ended by -1. The receiver skips any
  // records sent, but a different record length is fatal.
  h.menu_stores_send = menu_stores_send_empty;
  h.menu_stores_receive = menu_stores_receive_empty;
  h.menu_sync = [](const int32_t&) {};
  h.data_end = data_finished;
  h.described = nothing_described;
  h.described_text = no_text;
  h.described_double = no_double;
  h.described_int = no_int;
  h.described_real = no_real;
  // Sender and receiver handle the same three blocks in the same order and size. Replacing only
  // one with another layout would put every later part of the environment out of step.
  h.rpt_send = rpt_send_empty;
  h.rpt_receive = rpt_receive_empty;
  h.menu_key = no_menu_key;
  h.exists = nothing_exists;
  h.program_show = library_show;
  h.prompt = [] {};
  h.abbreviate = QEXABB;
  h.frame_push = QEXDPS;
  h.frame_pop = QEXDPP;
  h.clear_lines = QEXCLR;
  h.flush_messages = MESFSH;
  h.menus = no_menu_system();
  return h;
}

}  // namespace qex
