// Initial states of the interpreter's blocks.
#include <cstring>

#include "base/fstr.h"
#include "qex/blocks.h"

ScreenMenuBlock smgcmn;
WindowedMenuBlock sm2cmn;
FormMenuBlock fmcmn;
InterpreterBlock qexcmn;
KeyMenuBlock kycmn;
QexFileBlock kficmn;
TerminalPushBlock pgtcmn;
InputSourceBlock srccmn;
UserFileBlock uflcmn;

namespace {
template <std::size_t N>
void blank(char (&field)[N]) {
  std::memset(field, ' ', N);
}
}  // namespace

void SMGBD() { blank(smgcmn.name); }

void SM2BD() { std::memset(&sm2cmn, 0, sizeof sm2cmn); }

void FMBD() { std::memset(&fmcmn, 0, sizeof fmcmn); }

void QEXBD() {
  InterpreterBlock& b = qexcmn;
  blank(b.prompt);
  b.prompt_length = 0;
  blank(b.saved_prompt);
  b.saved_prompt_length = 0;
  blank(b.program);
  blank(b.text);
  b.point_input = 0;
  b.ttd_level = b.ttx_level = 0;
  b.env_received = 0;
  b.menu_shown = 0;
  Fstr(b.eof_line).set("QUIT");
  b.eof_length = 4;
}

void KYBD() { std::memset(&kycmn, 0, sizeof kycmn); }

void KFILBD() {
  QexFileBlock& b = kficmn;
  for (int32_t& n : b.next_line) n = 0;
  for (auto& c : b.cached) {
    blank(c.name);
    c.first_block = c.lines = c.users = 0;
  }
  std::memset(b.block_map, 0, sizeof b.block_map);
  b.caching_off = 0;
}

void PGTBD() {
  pgtcmn.own_push = 0;
  pgtcmn.saved_depth = 1;
}

void SRCBD() {
  InputSourceBlock& b = srccmn;
  blank(b.menu_file);
  for (float& p : b.menu_position) p = -1.0f;
  b.no_terminal = 0;
  std::memset(b.type_name, ' ', sizeof b.type_name);
  struct Named {
    int type;
    const char* name;
  };
  const Named names[] = {{1, "Terminal"},       {2, "QEX File"},      {3, "Watch File"},
                         {11, "Digitizer Menu"}, {12, "Tablet Menu"},   {21, "Pulldown Menu"},
                         {22, "Sidebar Menu"},   {23, "Matrix Menu"},   {24, "Key Menu"},
                         {27, "Form Menu"},      {30, "Command Cache"}};
  for (const Named& n : names) Fstr(b.type_name[n.type], 14).set(n.name);
}

void UFLBD() {
  for (auto& u : uflcmn.unit) {
    u.access = u.channel = u.records = 0;
    blank(u.name);
  }
}
