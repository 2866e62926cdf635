// menuhost: runs a macro as the shell does (the interpreter started like a command's, the
// macro's lines read until the input ends) and prints every line the macro hands to the
// program as "> line". Options before the macro's name:
//   --standins   stand-ins for the &TYPE (the rest of the line as an information line) and
//                &RETURN (the current source level ends) directives
//   --terminal   a terminal type counts as set with &TERMINAL
// Standard input holds the keys of key menus and the lines of the terminal.
#include <algorithm>
#include <cstdio>
#include <string>

#include "mobase/base.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/tok.h"
#include "qex/aenter.h"
#include "qex/core.h"
#include "qex/dirsys.h"
#include "qex/entry.h"
#include "qex/kfile.h"
#include "qex/quote.h"
#include "qex/services.h"

namespace {

void type_standin(const int32_t&, int32_t& status) {
  qex::LineBlock& l = qex::core().line;
  const int32_t from = std::clamp(l.position, 1, l.length + 1) - 1;
  Ftext<qex::kLineMax> rest;
  rest.f().set(std::string_view(l.line.c + from, static_cast<size_t>(l.length - from)));
  int32_t length = l.length - from, st = 0;
  qex::QEXRRV(rest, length, 0, st);
  CHRJST(rest, -1);
  MESCHR(rest, rest.f().lenchr(), 0);
  INFORM(Fstr("%1%"), -1);
  status = 0;
}

void return_standin(const int32_t&, int32_t& status) {
  qex::QEXEND();
  status = 0;
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  bool standins = false, terminal = false;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    const std::string option = argv[arg];
    if (option == "--standins") standins = true;
    else if (option == "--terminal") terminal = true;
  }
  if (arg >= argc) {
    std::fprintf(stderr, "usage: menuhost [--standins] [--terminal] MACRO\n");
    return 2;
  }
  AENTER();
  MESIAM(Fstr("ZEM"));
  qex::QEXINI();
  if (standins) {
    qex::set_directive_handler(33, type_standin);
    qex::set_directive_handler(18, return_standin);
  }
  if (terminal) qex::core().ent.terminal_set = 1;
  int32_t status = 0;
  qex::QEXFIL(Fstr(argv[arg]), Fstr(""), status);
  if (status != 0) {
    std::printf("cannot run the macro %s\n", argv[arg]);
    return 1;
  }
  PRMSTR(Fstr("ZEM"), -1);
  Ftext<1024> line;
  for (;;) {
    int32_t end = 0;
    qex::RDLINE(line, end);
    if (end != 0) break;
    std::printf("> %s\n", line.str().c_str());
    std::fflush(stdout);
  }
  std::printf("end of input\n");
  qex::QEXQIT();
  return 0;
}
