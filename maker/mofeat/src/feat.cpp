// The feature library's life, its slot table and its session state blocks.
#include "mofeat/feat.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "mobase/mes.h"
#include "mobase/stream.h"

namespace mofeat_impl {

SessionBlock& session() {
  static SessionBlock block;
  return block;
}

SlotBlock& slots() {
  static SlotBlock block;
  return block;
}

namespace {

void install_feat(int32_t slot, SlotRoutine routine) {
  if (slot >= 1 && slot < kFeatSlots) slots().routine[slot] = routine;
}

[[noreturn]] void bad_block(const char* who) {
  std::string msg = std::string("End of SFILE (") + who + ")";
  int32_t code = -1;
  FATAL(Fstr(msg), code);
}

bool precision_code(int32_t v, bool derived) {
  return v == kSingle || v == kDouble || (derived && v == kAsInputs);
}

}  // namespace

}  // namespace mofeat_impl

using namespace mofeat_impl;

void FEATINIT(int32_t& status) {
  session().initialised = true;
  // A command started by the session attaches to the session's database area: slot 6 gets
  // the session's process id from the setting ZEM_SESSION.
  const char* session_id = std::getenv("ZEM_SESSION");
  if (SlotRoutine attach = FEAT_Slot(6); attach && session_id && *session_id) {
    char text[32];
    Fstr field(text, static_cast<int32_t>(sizeof text));
    field.set(session_id);
    slot_as<void(Fstr)>(attach)(field);
  }
  status = 0;
}

void FEATEND(int32_t& status) { status = 0; }

void MIXINT() {
  bool initialised = session().initialised;
  session() = SessionBlock{};
  session().initialised = initialised;
}

CallEntry FEAT_Call(const int32_t& slot, SlotRoutine routine) { return CallEntry{install_feat, slot, routine}; }

SlotRoutine FEAT_Slot(int32_t slot) {
  if (slot < 1 || slot >= kFeatSlots) return nullptr;
  return slots().routine[slot];
}

// "REL1": one word, the number of relates. No relate can be defined yet, so only 0 is valid.
void RELSND() {
  int32_t w[1] = {session().relates};
  STGSND("REL1", w, 1);
}
void RELRCV() {
  int32_t w[1] = {0};
  int32_t n = STGRCV("REL1", w, 1, "RELRCV");
  if (n != 1 || w[0] != 0) bad_block("RELRCV");
  session().relates = w[0];
}

// "CPR1": two words, the precision of new coverages (1 single, 2 double) and of derived
// coverages (0 as the inputs, 1 single, 2 double).
void CSND() {
  int32_t w[2] = {session().new_precision, session().derived_precision};
  STGSND("CPR1", w, 2);
}
void CRCV() {
  int32_t w[2] = {0, 0};
  int32_t n = STGRCV("CPR1", w, 2, "CRCV");
  if (n != 2 || !precision_code(w[0], false) || !precision_code(w[1], true)) bad_block("CRCV");
  session().new_precision = w[0];
  session().derived_precision = w[1];
}

// "ISP1": no words yet.
void ISPSND() { STGSND("ISP1", nullptr, 0); }
void ISPRCV() {
  int32_t w[1];
  STGRCV("ISP1", w, 0, "ISPRCV");
}
