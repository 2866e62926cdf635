// Macro-language exports: each forwards into its base slot.
#include "mobase/qexports.h"

#include <string>

#include "internal.h"
#include "mobase/base.h"
#include "mobase/slots.h"

namespace {

bool live = false;

// The interpreter is initialised the first time a macro-language export needs it.
void ensure_interpreter() {
  static bool tried = false;
  if (tried) return;
  tried = true;
  if (auto r = BASE_Slot(26)) {
    slot_as<QEXVOID_fn>(r)();
    live = true;
  }
}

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
  if (!live) return;
  live = false;
  if (auto r = BASE_Slot(25)) slot_as<QEXVOID_fn>(r)();
}
void QEXEOF(Fstr text) { forward<QEXEOF_fn>(32, text); }
void QEXCHS(const int32_t& code, Fstr text) { forward<QEXCHS_fn>(35, code, text); }
void QEXSND(const int32_t& force) { forward<QEXSND_fn>(36, force); }
void QEXRCV() { forward<QEXRCV_fn>(37); }
void SMGRST() { forward<QEXVOID_fn>(42); }
void QEXDPR() { forward<QEXVOID_fn>(56); }

int32_t QIACOPEN() {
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
