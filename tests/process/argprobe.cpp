// Stand-in for the six commands: starts as the command its name says, reads that command's
// argument records and prints one line per record, then ends normally (or, with
// ARGPROBE_EXIT=error|fatal, through an error- or fatal-level message).
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "aexit/aexit.h"
#include "aexit/startup.h"
#include "argsys/argsys.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "qex/aenter.h"

namespace {

std::string program_name(const char* argv0) {
  std::string s = argv0 ? argv0 : "";
  size_t slash = s.rfind('/');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void read_int() {
  int32_t v = 0;
  ARGRIN(v);
  say("INT " + std::to_string(v));
}

void read_double() {
  double v = 0;
  ARGRDB(v);
  // Shortest text that reads back as the same double.
  char buf[64];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  say("DOUBLE " + std::string(buf, end));
}

void read_string(int32_t width) {
  std::string field(static_cast<size_t>(width), '\0');
  ARGRCH(Fstr(field.data(), width));
  say("STRING '" + std::string(Fstr(field.data(), width).trim()) + "'");
}

void read_grid() {
  ARGRGR();
  say("GRID");
}

// TOVRAN, MESKIL, PUNDRA: mode, interpreter state unless mode 3, REL state, six strings,
// in mode 3 the cell size, the background (not MESKIL) and the grid settings.
void gridding(bool background) {
  int32_t mode = 0;
  ARGRIN(mode);
  say("INT " + std::to_string(mode));
  if (mode != 3) {
    ARGRQX();
    say("QEX");
  }
  ARGRRE();
  say("REL");
  for (int32_t w : {128, 42, 128, 42, 128, 128}) read_string(w);
  if (mode == 3) {
    read_double();
    if (background) read_int();
    read_grid();
  }
}

void korvel() {
  read_string(128);
  read_string(128);
  for (int i = 0; i < 4; ++i) read_int();
  read_string(42);
  for (int i = 0; i < 3; ++i) read_double();
  read_string(128);
  read_grid();
}

void salvin() {
  read_string(128);
  read_string(128);
  read_string(42);
  read_grid();
}

void brenik() {
  for (int i = 0; i < 3; ++i) read_string(128);
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  std::string name = program_name(argc > 0 ? argv[0] : nullptr);
  bool interpreter = name == "tovran" || name == "meskil" || name == "pundra";
  bool plain = name == "korvel" || name == "salvin" || name == "brenik";
  if (!interpreter && !plain) {
    std::fprintf(stderr, "argprobe: run as tovran, meskil, pundra, korvel, salvin or brenik\n");
    return 2;
  }
  if (interpreter) AENTER();
  else aenter2();

  ARGRCV();
  if (name == "tovran" || name == "pundra") gridding(true);
  else if (name == "meskil") gridding(false);
  else if (name == "korvel") korvel();
  else if (name == "salvin") salvin();
  else brenik();
  ARGEND();
  say("END");

  const char* how = std::getenv("ARGPROBE_EXIT");
  if (how && std::strcmp(how, "error") == 0) ERROR("Probe failure (ARGPROBE)", -1);
  if (how && std::strcmp(how, "fatal") == 0) FATAL("Probe failure (ARGPROBE)", -1);
  AEXFIN();
}
