// Macro-language exports: each forwards into its base slot.
#include "mobase/qexports.h"

#include <cstring>
#include <string>

#include "internal.h"
#include "mobase/base.h"
#include "mobase/slots.h"

namespace {

// Macro exports look up a routine in the base slot table at call time and pass their arguments
// through. They go by way of forward, or a hand-written equivalent where a value is returned, and
// both first give the interpreter its single chance to start. When the slot is empty, an export
// does nothing or answers with a neutral result such as cleared text, zero or a status of -1. The
// live flag is set by a completed start and cleared by QEXQIT. The exports from QIACOPEN on use
// their slots without starting anything.
bool live = false;

// The interpreter is initialised the first time a macro-language export needs it.
void ensure_interpreter() {
  static bool tried = false;
  if (tried) return;
  // Set before the call, so an export used by the start routine itself does not start it again. An
  // empty slot 26 also uses up the one attempt: filling it later does not bring a start.
  tried = true;
  if (auto r = BASE_Slot(26)) {
    slot_as<QEXVOID_fn>(r)();
    live = true;
  }
}

// The result says whether the slot was filled, not whether the routine succeeded; whatever the
// routine returns is dropped. F must be the type the routine was installed with, since the slot
// stores it untyped.
template <typename F, typename... A>
bool forward(int32_t slot, A&&... args) {
  ensure_interpreter();
  if (auto r = BASE_Slot(slot)) {
    slot_as<F>(r)(std::forward<A>(args)...);
    return true;
  }
  return false;
}

// Without an interpreter a reply comes straight from standard input.
void read_reply(Fstr line, int32_t& endflag) {
  int32_t length = 0, status = 0;
  TTREAD(line, length, status);
  if (status != 0) {
    // Failed input becomes a command as well as a flag, so a caller that looks just at the text
    // still gets QUIT.
    line.set("QUIT");
    endflag = 1;
    return;
  }
  endflag = 0;
}

}  // namespace

void RDLINE(Fstr line, int32_t& endflag) {
  if (!forward<RDLINE_fn>(16, line, endflag)) read_reply(line, endflag);
}
void RDLINE2(Fstr line, int32_t& endflag) {
  if (!forward<RDLINE_fn>(77, line, endflag)) read_reply(line, endflag);
}
void QEXPRM(Fstr prompt) { forward<QEXPRM_fn>(17, prompt); }
void QEXSTU(Fstr file) { forward<QEXSTU_fn>(18, file); }
void QEXINI() { ensure_interpreter(); }
void QEXQIT() {
  // Without a completed start there is nothing to shut down. Clearing live before the call makes a
  // nested or repeated QEXQIT return here, and since tried stays set, a later QEXINI does not
  // start the interpreter again.
  if (!live) return;
  live = false;
  if (auto r = BASE_Slot(25)) slot_as<QEXVOID_fn>(r)();
}
void QEXEOF(Fstr text) { forward<QEXEOF_fn>(32, text); }
void QEXCHS(const int32_t& code, Fstr text) { forward<QEXCHS_fn>(35, code, text); }
void QEXSND(const int32_t& force) { forward<QEXSND_fn>(36, force); }
void QEXRCV() { forward<QEXRCV_fn>(37); }
void SMGRST() { forward<QEXVOID_fn>(42); }
// The prompt the interpreter shows goes to the terminal only: PRMSTR does not hand it back
// to the interpreter as the program's prompt.
void QEXDPR() {
  mobase_impl::TerminalBlock& t = mobase_impl::terminal();
  // The earlier value is put back rather than false, so a nested call does not end the outer one's
  // showing state.
  bool was = t.showing;
  t.showing = true;
  forward<QEXVOID_fn>(56);
  t.showing = was;
}

void QEXLIN(Fstr line) { forward<QEXLIN_fn>(19, line); }
void QEXATL(Fstr command, int32_t& status) {
  // The -1 stands for an empty slot; otherwise status is whatever the routine left in it.
  if (!forward<QEXATL_fn>(20, command, status)) status = -1;
}
void QEXCHK() { forward<QEXVOID_fn>(21); }
void QEXTTD() { forward<QEXVOID_fn>(22); }
void QEXTTX() { forward<QEXVOID_fn>(23); }
void QEXNTT() { forward<QEXVOID_fn>(24); }
void QEXPRG(Fstr name) { forward<QEXPRG_fn>(27, name); }
void QEXGPR(Fstr name) {
  if (!forward<QEXGPR_fn>(28, name)) name.clear();
}
void QEXLAT(Fstr prefix, const int32_t& length) { forward<QEXLAT_fn>(29, prefix, length); }
void QEXSPR(Fstr prompt, const int32_t& length) { forward<QEXSPR_fn>(30, prompt, length); }
void QEXRPR() { forward<QEXVOID_fn>(31); }
void SRCFNS(Fstr name, const int32_t& type, Fstr full) {
  if (!forward<SRCFNS_fn>(33, name, type, full)) full.clear();
}
void THRID(Fstr name, int32_t& id) {
  if (!forward<THRID_fn>(34, name, id)) id = 0;
}
void RPTPRJ(Fstr name, const int32_t& option, int32_t& status) {
  if (!forward<RPTPRJ_fn>(38, name, option, status)) status = -1;
}
void QEXRST() { forward<QEXVOID_fn>(39); }
void QEXMON() { forward<QEXVOID_fn>(40); }
void QEXMOF(const int32_t& flag) { forward<QEXMOF_fn>(41, flag); }
void QEXEND() { forward<QEXVOID_fn>(51); }
void QEXTTY() { forward<QEXVOID_fn>(52); }
int32_t QEXINT(const int32_t& number) {
  // forward drops return values, so the exports that return a number repeat its two steps by hand.
  ensure_interpreter();
  if (auto r = BASE_Slot(53)) return slot_as<QEXINT_fn>(r)(number);
  return 0;
}
int32_t QEXLOG(const int32_t& number) {
  ensure_interpreter();
  if (auto r = BASE_Slot(54)) return slot_as<QEXLOG_fn>(r)(number);
  return 0;
}
void FUNQRY(Fstr prompt, Fstr dflt, Fstr answer, int32_t& length, int32_t& status) {
  if (forward<FUNQRY_fn>(55, prompt, dflt, answer, length, status)) return;
  answer.clear();
  length = 0;
  status = -1;
}
void QEXFIL(Fstr name, Fstr args, int32_t& status) {
  if (!forward<QEXFIL_fn>(59, name, args, status)) status = -1;
}
void lstgetC(char* buffer, int32_t index, int32_t length) {
  if (forward<lstgetC_fn>(60, buffer, index, length)) return;
  // The buffer needs length + 1 bytes: length 3 gives three blanks and a NUL at buffer[3].
  if (buffer && length >= 0) {
    std::memset(buffer, ' ', static_cast<size_t>(length));
    buffer[length] = '\0';
  }
}
void shwrdrC(char* buffer, int32_t n, int32_t length) {
  if (!buffer || length < 0) return;
  // Entries count from 1, so a lower n gives a blank line without consulting slot 60.
  if (n < 1) {
    std::memset(buffer, ' ', static_cast<size_t>(length));
    buffer[length] = '\0';
    return;
  }
  lstgetC(buffer, n, length);
}
void LSTCLR() { forward<QEXVOID_fn>(61); }
void qexwaitC(const char* text, int32_t length, int32_t seconds) { forward<qexwaitC_fn>(62, text, length, seconds); }
void QEXWEC(Fstr text) { forward<QEXWEC_fn>(64, text); }
void SMGFIL(Fstr file, const int32_t& unit, int32_t& status) {
  if (!forward<SMGFIL_fn>(43, file, unit, status)) status = -1;
}
void SMGTXT(Fstr line, int32_t& status) {
  if (!forward<SMGTXT_fn>(44, line, status)) status = -1;
}
void SMGTXE() { forward<QEXVOID_fn>(45); }
void SMGWEE(const int32_t& word, int32_t& lines) { forward<SMGWEE_fn>(46, word, lines); }
void SMGBIG(int32_t& lines) { forward<SMGBIG_fn>(47, lines); }
void SMGTXI(int32_t& status) {
  if (!forward<SMGTXI_fn>(48, status)) status = -1;
}
int32_t VALSMG(const int32_t& code) {
  ensure_interpreter();
  if (auto r = BASE_Slot(49)) return slot_as<VALSMG_fn>(r)(code);
  return 0;
}
void SMGCHK(const int32_t& lines, const int32_t& columns, const int32_t& first_line, const int32_t& first_column,
            int32_t& status) {
  if (!forward<SMGCHK_fn>(50, lines, columns, first_line, first_column, status)) status = -1;
}
void SMGHIH() { forward<QEXVOID_fn>(57); }
void SMGLOW() { forward<QEXVOID_fn>(58); }

int32_t QIACOPEN() {
  // No ensure_interpreter here: the call leaves an unstarted interpreter alone, and an empty slot
  // gives 0.
  if (auto r = BASE_Slot(73)) return slot_as<QIACOPEN_fn>(r)();
  return 0;
}
int32_t MOSRVR_DISCONNECT() {
  if (auto r = BASE_Slot(74)) return slot_as<MOSRVR_DISCONNECT_fn>(r)();
  return 0;
}
void BASE_LastUsage(Fstr text) {
  if (auto r = BASE_Slot(79)) slot_as<CLILST_fn>(r)(text);
  else text.clear();
}
void BASE_PollCallbacks() {
  if (auto r = BASE_Slot(78)) slot_as<QEXVOID_fn>(r)();
}

bool QEXLIVE() { return live; }
