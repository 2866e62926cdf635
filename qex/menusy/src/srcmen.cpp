// The source level a menu feeds: a screen menu loaded and started, or a tablet or digitizer
// menu read and placed, as the input of a new source level.
#include <algorithm>
#include <string>

#include "mobase/mes.h"
#include "qex/envfile.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/screen.h"
#include "qex/encsys.h"
#include "qex/menusy.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/qexmsg.h"
#include "qex/smgsys.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"

namespace qex {

namespace {

bool tracing_sources() { return tracing(Trace::src) || tracing(Trace::thr); }

// The error of a failed menu level, kept until the level is popped: issued then, it names
// the line and the file of the &MENU directive, as every error of a macro line does.
struct Failure {
  std::string tmpl, value;
  bool named = false;

  void issue() const {
    if (tmpl.empty()) return;
    if (named) queue_value(value);
    QEXMSG(2, Fstr(tmpl));
  }
};

void error_naming(Failure& f, const char* tmpl, std::string_view name) {
  f.tmpl = tmpl;
  f.value.assign(name);
  f.named = true;
}

Ftext<kThreadName> current_thread() {
  const ThreadTable& t = thread_table;
  Ftext<kThreadName> name;
  if (t.curthr > 0) name = t.name[static_cast<size_t>(t.curthr - 1)];
  return name;
}

void close_handle(int32_t& handle) {
  if (handle != 0) MNCLOS(handle);
  handle = 0;
}

// A tablet or digitizer menu: read unless it is the one read last (and no force), then placed
// by its corners or by two points the user picks.
bool tablet_menu(Fstr file, int32_t state, int32_t& handle, int32_t force, int32_t corners_given,
                 const float* corners, Failure& failure) {
  SourceBlock& s = source_block;
  MenuSystem& m = hooks.menus;
  if (s.menu_file.trim() == file.trim() && force == 0) {
    close_handle(handle);
  } else {
    // An encoded file handed over stands before its header line again after the test.
    if (handle < 0) {
      Ftext<kMenuHeaderWidth> header;
      int32_t counter = 0, error = 0, end = 0;
      MNREAD(handle, counter, error, end, header);
    }
    const bool digitizer = state == kSrcDigitizer;
    const int32_t mode = digitizer ? 1 : 2;
    int32_t st = 0;
    m.tablet_read(file, mode, handle, st);
    close_handle(handle);
    if (st != 0) {
      if (st == -1) {
        error_naming(failure, "Cannot open menu file %1%", file.trim());
      } else if (st == -99) {
        failure.tmpl = "Digitizer type must be specified";
      } else {
        error_naming(failure, "Error in file format, menu %1%", file.trim());
      }
      return false;
    }
    if (corners_given != 0) {
      m.tablet_corners(corners[0], corners[1], corners[2], corners[3]);
    } else {
      INFORM(Fstr("Enter the extremes of the menu ..."), -1);
      m.tablet_locate(st);
      if (st != 0) {
        error_naming(failure, "Cannot read position of the menu from the %1%", digitizer ? "digitizer" : "tablet");
        return false;
      }
    }
    m.extent(s.dmenxy[0], s.dmenxy[1], s.dmenxy[2], s.dmenxy[3]);
    s.menu_file.f().set(file.all());
  }
  s.qmenu = 1;
  THRTYP(state, 0);
  return true;
}

// A screen menu: the previous source menu ended when this level replaces it, the menu loaded
// and started, its settings kept for the level.
bool screen_menu(Fstr file, int32_t state, int32_t& handle, int32_t force, const int32_t* size,
                 const int32_t* position, Fstr target, Fstr title, Fstr pin, bool previous, Failure& failure) {
  SourceBlock& s = source_block;
  if (!screen_menu_type(state)) QEXMSG(3, Fstr("Invalid IOPT (SRCMEN)"));
  trace(Trace::thr, "*** qprev: %1%", std::string_view(previous ? ".TRUE." : ".FALSE."));
  bool ended = false;
  if (previous) {
    SMGMNE(s.menuid, 0);
    ended = true;
  }
  if (line_block.menu_function) {
    SMGMNE(hand_over.menu_function_id, 0);
    line_block.menu_function = 0;
    ended = true;
  }
  if (ended) s.menu_shown = s.depth;
  SMGMNA(position, size, title);
  int32_t id = 0, st = 0;
  const int32_t kind = state - 20, none = 0;
  SMGMNI(id, file, current_thread(), kind, handle, force, none, st);
  handle = 0;  // the driver has closed it, or keeps it no longer
  if (st != 0) {
    error_naming(failure, "Cannot initialize alpha menu %1%", file.trim());
    return false;
  }
  trace(Trace::thr, "*** menuid: %1%", id);
  s.menuid = id;
  s.qalpha = 1;
  s.menu_start = s.menu_shown = s.depth;
  s.mnothr.f().set(target.all());
  s.stripe.f().set(title.all());
  s.pinact.f().set(pin.all());
  std::copy(size, size + 3, s.sizary.begin());
  std::copy(position, position + 7, s.posary.begin());
  // A staggered window comes back where it was put: its place is kept as absolute.
  if (position[0] == -1 && screen_block.dclass == kClassWindowed && kind != 4) {
    int32_t x = 0, y = 0, height = 0, width = 0;
    hooks.menus.rect(id, x, y, height, width, st);
    if (st == 0) s.posary = {0, x, y, 0, 0, 0, 0};
  }
  s.mentyp = state;
  THRTYP(state, id);
  return true;
}

}  // namespace

void SRCMEN(Fstr file, const int32_t& state, int32_t& handle, const int32_t& force, const int32_t* size,
            const int32_t* position, Fstr target, Fstr title, Fstr pin, const int32_t& corners_given,
            const float* corners, int32_t& status) {
  SourceBlock& s = source_block;
  if (tracing_sources()) QEXMSG(-1, Fstr("srcmen"));
  SRCPSH();
  SYMSCP(-1);
  // The menu of an outer level is replaced when this level is at least as deep as the one it
  // started at and deeper than the level where a menu was last ended.
  const bool previous = s.depth >= s.menu_start && s.depth > s.menu_shown && s.menu_start >= s.menu_shown;
  s.filtyp = state;
  Ftext<kMenuFileWidth> name;
  name.f().set(file.all());
  Failure failure;
  auto failed = [&] {
    close_handle(handle);
    SRCPOP();
    failure.issue();
    status = -1;
    if (tracing_sources()) QEXMSG(-2, Fstr("srcmen"));
  };
  if (name.f().blank()) {
    error_naming(failure, "Alpha menu %1% does not exist", name.trim());
    failed();
    return;
  }
  src_set_name(name.trim());
  int32_t unit = 0, code = 0;
  MNUNIT(handle, unit, code);
  if (handle == 0) unit = 0;
  int32_t enc = 0, st = 0;
  const int32_t menu_files = 2;
  ENCOPN(name, menu_files, unit, enc, st);
  if (st != 0) {
    if (unit == 0) handle = 0;  // the test closed the file it could not read
    error_naming(failure, "Cannot read encrypted menu file %1%", name.trim());
    failed();
    return;
  }
  s.enc = enc;
  s.filstr = strmak(s.filnam, s.filnam_len);
  bool ok = false;
  if (state == kSrcTablet || state == kSrcDigitizer) {
    ok = tablet_menu(name, state, handle, force, corners_given, corners, failure);
  } else {
    ok = screen_menu(name, state, handle, force, size, position, target, title, pin, previous, failure);
  }
  if (!ok) {
    failed();
    return;
  }
  THRFND();
  status = 0;
  if (tracing_sources()) {
    SRCSDP(Fstr("srcmen"));
    QEXMSG(-2, Fstr("srcmen"));
  }
}

}  // namespace qex
