// Interpreter threads: creation, switching, the choice of the next thread and killing.
#include "qex/thrsys.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "mobase/stream.h"
#include "qex/cache.h"
#include "qex/line.h"
#include "qex/envio.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace qex {

namespace {

// Runs several interpreter threads over the single shared source block. A slot keeps ten words,
// mostly handles of that thread's level stacks; THRCTX parks the running thread with THRSAV, loads
// the words of the other and revives its level through SRCSPP and SRCRST. THRNEW does not park
// anything, so its callers must do so or have ended the old thread. THRKIL unwinds a thread and
// gives back focus it took, and THRFND chooses the next one, helped by a stack of uids to resume.
// THRSND and THRRCV carry the table as a fixed layout of words.
ThreadTable& T() { return thread_table; }
SourceBlock& S() { return source_block; }
size_t ix(int32_t slot) { return static_cast<size_t>(slot - 1); }

bool used(int32_t slot) { return slot >= 1 && slot <= kThreads && T().in_use[ix(slot)] != 0; }

std::string lowered(Fstr name) {
  std::string n(name.trim());
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n.substr(0, kThreadName);
}

std::string generated_name(int32_t uid) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "thread%04d", uid);
  return buf;
}

bool uid_in_use(int32_t uid) {
  for (int32_t s = 1; s <= kThreads; ++s)
    if (used(s) && T().uid[ix(s)] == uid) return true;
  return false;
}

bool name_in_use(std::string_view name) {
  for (int32_t s = 1; s <= kThreads; ++s)
    if (used(s) && T().name[ix(s)].trim() == name) return true;
  return false;
}

// The uid the next thread receives: after a wrap, uids still in use are passed over, and a
// generated name that a thread already carries takes the next uid instead.
int32_t next_uid(bool generated) {
  int32_t u = T().next_uid;
  for (int32_t tries = 0; tries < kUidMax; ++tries) {
    if (!uid_in_use(u) && !(generated && name_in_use(generated_name(u)))) return u;
    u = u % kUidMax + 1;
  }
  return u;
}

int32_t after(int32_t uid) { return uid % kUidMax + 1; }

// The ten words of the input state, in the order they are pushed.
int32_t* input_state(int32_t i) {
  SourceBlock& s = S();
  // THRSAV, load_state and THRNEW all walk this list, so a new word needs the 10 changed in their
  // loops and in the size test of load_state.
  int32_t* words[10] = {&s.dstkstk, &s.dirstk, &s.srcstk, &s.sevstk, &s.menstk,
                        &s.depth,   &s.menu_start, &s.menu_shown, &s.splstk, &s.lclstk};
  return words[i];
}

// Reads the ten words back from the top of the slot's saved-context stack without popping.
void load_state(int32_t slot) {
  int32_t stack = T().saved[ix(slot)];
  if (STKSIZ(stack) < 10) return;
  int32_t cursor = 0, value = 0;
  STKSCN(stack, 0, cursor);
  for (int32_t i = 9; i >= 0; --i) {
    STKNXT(stack, cursor, value);
    *input_state(i) = value;
  }
}

// Releases the thread's stacks (not the scope stack: scopes go by their references).
void release_stacks(int32_t slot) {
  SourceBlock& s = S();
  for (int32_t* st : {&s.splstk, &s.menstk, &s.sevstk, &s.srcstk, &s.dirstk, &s.dstkstk}) STKREL(*st);
  STKREL(T().saved[ix(slot)]);
}

// The name, uid and thrmod stay behind in the slot; THRKIL reads the name and thrmod after this
// call. A search by name or uid therefore has to test used as well.
void free_slot(int32_t slot) {
  ThreadTable& t = T();
  t.smgid[ix(slot)] = 0;
  t.in_use[ix(slot)] = 0;
  t.focus[ix(slot)] = 0;
  --t.count;
}

void trace_set(const char* tmpl, int32_t slot) { trace(Trace::thr, tmpl, T().name[ix(slot)].trim()); }

void first_level(int32_t type, const char* name) {
  SourceBlock& s = S();
  s.depth = 1;
  s.filtyp = type;
  src_set_name(name);
  s.filstr = strmak(Fstr(name), static_cast<int32_t>(std::string_view(name).size()));
  THRTYP(type, 0);
}

}  // namespace

void THRINI() {
  ThreadTable& t = T();
  t = ThreadTable{};
  for (int32_t& m : t.thrmod) m = -1;
}

// Checks a name and finds the lowest free slot without claiming it. status is 0 when both work, -1
// when the name is taken, -2 when the table is full; low holds the folded or generated name in all
// three cases.
void THRCHK(Fstr name, Fstr low, int32_t& slot, int32_t& status) {
  std::string n = lowered(name);
  if (n.empty()) {
    n = generated_name(next_uid(true));
  } else if (name_in_use(n)) {
    low.set(n);
    slot = 0;
    status = -1;
    return;
  }
  low.set(n);
  slot = 0;
  for (int32_t s = 1; s <= kThreads && slot == 0; ++s)
    if (!used(s)) slot = s;
  status = slot == 0 ? -2 : 0;
}

// Claims a slot and makes it current with an empty input state. The words of the thread that was
// running are overwritten, so they must be parked or released beforehand, as THRCRE and THRIAC do
// with THRSAV.
void THRNEW(Fstr name, int32_t& status) {
  Ftext<kThreadName> low;
  int32_t slot = 0;
  THRCHK(name, low, slot, status);
  if (status != 0) return;
  ThreadTable& t = T();
  bool generated = name.blank();
  // Nothing has changed since THRCHK, so this is the uid its generated name was built from:
  // thread0007 gets uid 7.
  int32_t uid = next_uid(generated);
  t.curthr = slot;
  t.in_use[ix(slot)] = 1;
  t.focus[ix(slot)] = 1;
  t.name[ix(slot)] = low;
  t.generated[ix(slot)] = generated ? 1 : 0;
  t.uid[ix(slot)] = uid;
  t.next_uid = after(uid);
  t.thrmod[ix(slot)] = -1;
  ++t.count;
  if (name.writable()) name.set(low.trim());
  for (int32_t i = 0; i < 10; ++i) *input_state(i) = 0;
  SourceBlock& s = S();
  s.menu_start = 999999;
  s.menu_shown = 0;
  s.menuid = 0;
  SRCZER();
}

// The check comes first, so a taken name or a full table leaves the running thread untouched.
// THRPSH notes that thread for resuming. The new thread has depth 0 and no source yet; its first
// level is still to be pushed.
void THRCRE(Fstr name, int32_t& status) {
  Ftext<kThreadName> low;
  int32_t slot = 0;
  THRCHK(name, low, slot, status);
  if (status != 0) return;
  THRSAV();
  THRPSH();
  THRNEW(name, status);
}

void THRTTY() {
  Ftext<kThreadName> blank;
  int32_t st = 0;
  THRNEW(blank, st);
  if (st != 0) return;
  SYMSCP(0);
  first_level(kSrcTerminal, "tty");
}

void THRCSH(Fstr name) {
  Ftext<kThreadName> n(name.trim());
  int32_t st = 0;
  THRNEW(n, st);
  if (st != 0) return;
  first_level(kSrcCache, "cache");
}

void THRIAC() {
  THRSAV();
  THRCSH(Fstr(""));
  if (T().curthr == 0) return;
  SYMSCP(0);
  Ftext<kThreadName>& n = T().name[ix(T().curthr)];
  n.f().set(("iac_" + n.str()).substr(0, kThreadName));
}

// Leaves the block parked, so a context load or THRNEW must follow before input is read again.
void THRSAV() {
  ThreadTable& t = T();
  if (!used(t.curthr)) return;
  SRCSPS();
  int32_t& stack = t.saved[ix(t.curthr)];
  // load_state reads without popping, so the words of the last save are still there and have to go
  // first.
  STKREL(stack);
  for (int32_t i = 0; i < 10; ++i) STKPSH(stack, *input_state(i));
}

void THRCTX(const int32_t& slot) {
  if (!used(slot)) QEXMSG(3, Fstr("Thread not in use (THRCTX)"));
  ThreadTable& t = T();
  if (slot == t.curthr) return;
  THRSAV();
  t.curthr = slot;
  load_state(slot);
  SRCSPP();
  SRCRST(1);
  THRTYP(S().filtyp, S().menuid);
}

void THRTYP(const int32_t& type, const int32_t& menu_id) {
  ThreadTable& t = T();
  if (!used(t.curthr)) return;
  t.ty[ix(t.curthr)] = type;
  // Other types keep the old id, so a thread whose menu is running a file or the cache can still
  // be found by it.
  if (screen_menu_type(type)) t.smgid[ix(t.curthr)] = menu_id;
}

// Picks the thread to read from next: first from the resume stack, newest entry first, then by the
// rules in table order, and last by creating a terminal thread. Existing threads without focus are
// passed over.
void THRFND() {
  ThreadTable& t = T();
  trace_kind(Trace::thr, -1, "thrfnd");
  auto done = [] { trace_kind(Trace::thr, -2, "thrfnd"); };
  if (t.count == 0) {
    trace(Trace::thr, "no threads, set to tty");
    THRTTY();
    done();
    return;
  }
  trace(Trace::thr, "looking at resume stack");
  while (STKSIZ(t.resume) > 0) {
    int32_t uid = 0;
    STKPOP(t.resume, uid);
    int32_t slot = 0;
    for (int32_t s = 1; s <= kThreads && slot == 0; ++s)
      if (t.uid[ix(s)] == uid) slot = s;
    // A uid stays in a freed slot, hence the used test. A rejected entry is already off the stack
    // and is not tried again.
    if (slot == 0 || !used(slot) || !t.focus[ix(slot)]) continue;
    THRCTX(slot);
    // An idle menu thread gives way; a thread with pieces of a line still to run does not.
    if (!S().qalpha || STKSIZ(S().blstk) > 0) {
      trace_set("set thread %1% - on resume stack", slot);
      done();
      return;
    }
  }
  struct Rule {
    const char* looking;
    const char* found;
    int32_t type;  // 0: any screen menu, -1: any type
  };
  const Rule rules[] = {
      {"looking for the cache", "set thread %1% - internal cache", kSrcCache},
      {"looking for a file", "set thread %1% - file at head", kSrcFile},
      {"looking for tty", "set thread %1% - tty at head", kSrcTerminal},
      {"looking for key menu", "set thread %1% - key menu at head", kSrcKey},
      {"looking for digitizer menu", "set thread %1% - digitizer menu at head", kSrcDigitizer},
      {"looking for menu", "set thread %1% - menu at head", 0},
      {"looking for any active thread", "set thread %1% - next active", -1},
  };
  // The rule outranks the slot: a file in slot 5 wins over a terminal in slot 2. Within a rule the
  // lowest slot wins.
  for (const Rule& r : rules) {
    trace(Trace::thr, r.looking);
    for (int32_t s = 1; s <= kThreads; ++s) {
      if (!used(s) || !t.focus[ix(s)]) continue;
      int32_t ty = t.ty[ix(s)];
      bool match = r.type == -1 || (r.type == 0 ? screen_menu_type(ty) : ty == r.type);
      if (!match) continue;
      THRCTX(s);
      trace_set(r.found, s);
      done();
      return;
    }
  }
  THRTTY();
  QEXMSG(1, Fstr("Can't select a thread, creating new one"));
  done();
}

// 0 means the current thread, 3 means slot 3, and -3 means slot 3 by force, which also discards
// pieces not yet run. If the current thread is killed and nothing is kept, curthr is left at 0 and
// the caller has to choose, as THRDEL does with THRFND.
void THRKIL(const int32_t& which) {
  ThreadTable& t = T();
  SourceBlock& s = S();
  bool forced = which < 0;
  int32_t slot = forced ? -which : which == 0 ? t.curthr : which;
  if (!used(slot)) return;
  int32_t previous = 0;
  if (slot != t.curthr) {
    previous = t.curthr;
    THRCTX(slot);
  }
  // Depth 3 goes round twice and leaves depth 1 for the last SRCRLS. SRCRST(0) avoids reopening
  // files that would be closed straight after.
  for (int32_t n = s.depth - 1; n > 0; --n) {
    SRCRLS();
    --s.depth;
    SRCSPP();
    SRCRST(0);
  }
  // The pieces of a line not yet run survive the kill in a command-cache thread.
  bool keep = s.qbrkup && STKSIZ(s.blstk) > 0 && !forced;
  std::string kept;
  if (keep) {
    SYMSCP(-1);
    SRCRLS();
    int32_t start = 1, st = 0;
    STKTOP(s.blstk, start);
    for (int32_t i = 0; i < start - 1 && i < s.leninp; ++i) s.inplin.c[i] = ' ';
    QEXRRV(s.inplin, s.leninp, 1, st);
    kept.assign(s.inplin.c, static_cast<size_t>(s.leninp));
  } else {
    SRCRLS();
  }
  STKREL(s.blstk);
  STKREL(s.elstk);
  s.qbrkup = 0;
  s.numlin = 0;
  release_stacks(slot);
  // Read now, because free_slot clears the flag.
  const bool focused = t.focus[ix(slot)] != 0;
  free_slot(slot);
  int32_t& modal = t.thrmod[ix(slot)];
  if (modal >= 0) {
    int32_t n = 0;
    // Undoes THRMDL: a stack of 4, 7, 2 pops the count 2, then gives the focus back to 7 and 4.
    if (STKSIZ(modal) > 0) STKPOP(modal, n);
    for (int32_t i = 0; i < n && STKSIZ(modal) > 0; ++i) {
      int32_t uid = 0;
      STKPOP(modal, uid);
      for (int32_t o = 1; o <= kThreads; ++o)
        if (t.uid[ix(o)] == uid) t.focus[ix(o)] = 1;
    }
    STKREL(modal);
    modal = -1;
  }
  // A thread that took the focus from all others (&THREAD &FOCUS &ON &SELF) gives it back
  // when it ends: were it kept from every thread left, none of them could run again.
  if (focused) {
    bool any = false;
    for (int32_t o = 1; o <= kThreads; ++o) any = any || (used(o) && t.focus[ix(o)]);
    for (int32_t o = 1; o <= kThreads && !any; ++o)
      if (used(o)) t.focus[ix(o)] = 1;
  }
  // With no current thread, THRCTX below does not try to park the state just released.
  t.curthr = 0;
  if (keep) {
    Ftext<kThreadName> name = t.name[ix(slot)];
    THRCSH(name);
    int32_t st = 0;
    SRCWRC(Fstr(kept), static_cast<int32_t>(kept.size()), st);
    if (st != 0) QEXMSG(2, Fstr("Command cache full"));
    THRPSH();
  } else if (used(previous)) {
    THRCTX(previous);
  }
}

// Drops the current thread without unwinding its levels and goes back to the one on top of the
// resume stack, where THRCRE puts its caller.
void THRABO() {
  ThreadTable& t = T();
  int32_t slot = t.curthr;
  if (!used(slot)) return;
  release_stacks(slot);
  free_slot(slot);
  THRPOP();
  // THRPOP leaves curthr as it was when the stack is empty or the uid is gone.
  if (t.curthr == slot || !used(t.curthr)) {
    t.curthr = 0;
    return;
  }
  // THRCTX would not do here: curthr is already this slot, so it would return without loading.
  load_state(t.curthr);
  SRCSPP();
  SRCRST(1);
  t.ty[ix(t.curthr)] = S().filtyp;
}

void THRDEL(Fstr name, int32_t& status) {
  int32_t slot = 0;
  THRNAM(name, slot);
  if (slot == 0) {
    status = -1;
    return;
  }
  if (slot == T().curthr) {
    THRKIL(0);
    THRFND();
  } else {
    // THRKIL itself returns to the thread that was running, unless unrun pieces put a cache thread
    // in its place.
    THRKIL(slot);
  }
  status = 0;
}

void THRREM(const int32_t& code) {
  for (int32_t s = 1; s <= kThreads; ++s) {
    if (!used(s)) continue;
    switch (code) {
      case 1:
        if (s == T().curthr) THRKIL(s);
        break;
      // Forced, or a thread with unrun pieces would come back as a cache thread.
      case 2: THRKIL(-s); break;
      case 3:
        if (s != T().curthr) THRKIL(s);
        break;
      default: return;
    }
  }
}

void THRPSH() {
  ThreadTable& t = T();
  // The uid is noted, not the slot, as a slot may have a new owner by the time it is popped.
  if (used(t.curthr)) STKPSH(t.resume, t.uid[ix(t.curthr)]);
}

void THRPOP() {
  ThreadTable& t = T();
  if (STKSIZ(t.resume) == 0) return;
  int32_t uid = 0;
  STKPOP(t.resume, uid);
  for (int32_t s = 1; s <= kThreads; ++s) {
    if (used(s) && t.uid[ix(s)] == uid) {
      t.curthr = s;
      return;
    }
  }
}

int32_t THRCUR() { return T().curthr; }
int32_t THRMAX() { return kThreads; }

void THRNAM(Fstr name, int32_t& slot) {
  std::string n = lowered(name);
  slot = 0;
  for (int32_t s = 1; s <= kThreads && slot == 0; ++s)
    if (used(s) && T().name[ix(s)].trim() == n) slot = s;
}

void THRID(Fstr name, int32_t& id) {
  int32_t slot = 0;
  THRNAM(name, slot);
  id = slot ? T().smgid[ix(slot)] : 0;
}

void THRUID(const int32_t& menu_id, int32_t& uid) {
  uid = 0;
  for (int32_t s = 1; s <= kThreads && uid == 0; ++s)
    if (T().smgid[ix(s)] == menu_id) uid = T().uid[ix(s)];
}

void THRFCA() {
  ThreadTable& t = T();
  t.nfocus = 0;
  for (int32_t s = 1; s <= kThreads; ++s)
    if (used(s) && t.focus[ix(s)] && t.smgid[ix(s)] != 0) t.focus_list[static_cast<size_t>(t.nfocus++)] = t.smgid[ix(s)];
}

// Empty cache levels are popped first, so that the sources below them are current again when the
// id is looked up. If nothing matches, the thread left current by that pass stays.
void THRMEN(const int32_t& menu_id) {
  if (line_block.menu_function) return;
  ThreadTable& t = T();
  for (int32_t s = 1; s <= kThreads; ++s) {
    if (!used(s) || t.ty[ix(s)] != kSrcCache) continue;
    THRCTX(s);
    src_flush_cache_if_empty();
  }
  for (int32_t s = 1; s <= kThreads; ++s) {
    int32_t ty = t.ty[ix(s)];
    if (used(s) && (screen_menu_type(ty) || ty == kSrcCache) && t.smgid[ix(s)] == menu_id) {
      THRCTX(s);
      return;
    }
  }
  trace(Trace::thr, "thrmen - can't find thread for id %1%", menu_id);
}

std::vector<int32_t> thread_words() {
  ThreadTable& t = T();
  // 185 is 5 single words plus 9 arrays of 20 slots; 160 is 20 names of 32 characters at 4 to a
  // word.
  std::vector<int32_t> w(185 + 160, 0);
  w[0] = t.curthr;
  w[1] = t.count;
  w[2] = t.resume;
  w[3] = t.next_uid;
  w[4] = t.nfocus;
  const std::array<int32_t, kThreads>* arrays[] = {&t.ty,    &t.saved, &t.smgid, &t.focus_list, &t.in_use,
                                                    &t.focus, &t.uid,   &t.generated, &t.thrmod};
  // The uid of slot 3 lands at 5 + 6 * 20 + 2 = 127. THRRCV must list the arrays in the same
  // order.
  for (size_t a = 0; a < 9; ++a)
    for (size_t i = 0; i < kThreads; ++i) w[5 + a * kThreads + i] = (*arrays[a])[i];
  // The 20 names as one text of 640 characters, 4 to a word (CHRSTR zeroes one word more).
  Ftext<kThreads * kThreadName> text;
  for (size_t i = 0; i < kThreads; ++i)
    std::copy(t.name[i].c, t.name[i].c + kThreadName, text.c + i * kThreadName);
  int32_t names[161] = {}, bytes = 0;
  CHRSTR(text, kThreads * kThreadName, names, bytes);
  std::copy(names, names + 160, w.begin() + 185);
  return w;
}

void THRSND() {
  trace(Trace::gen, "Writing THREAD environment");
  std::vector<int32_t> w = thread_words();
  env_write(w.data(), static_cast<int32_t>(w.size()));
}

void THRRCV() {
  trace(Trace::gen, "Reading THREAD environment");
  EnvReader in("End of SFILE (THRRCV)");
  int32_t w[185];
  in.words(w, 185);
  int32_t names[160];
  in.words(names, 160);
  // Every slot number, count and stack word is checked before it is used.
  auto check = [&](bool ok) {
    if (!ok) in.fail();
  };
  check(w[0] >= 0 && w[0] <= kThreads);
  check(w[1] >= 0 && w[1] <= kThreads);
  check(stk_word_ok(w[2]));
  check(w[3] >= 1 && w[3] <= kUidMax);
  check(w[4] >= 0 && w[4] <= kThreads);
  // Filled and checked as a local copy; the live table is replaced at the very end.
  ThreadTable t;
  t.curthr = w[0];
  t.count = w[1];
  t.resume = w[2];
  t.next_uid = w[3];
  t.nfocus = w[4];
  std::array<int32_t, kThreads>* arrays[] = {&t.ty,    &t.saved, &t.smgid, &t.focus_list, &t.in_use,
                                              &t.focus, &t.uid,   &t.generated, &t.thrmod};
  for (size_t a = 0; a < 9; ++a)
    for (size_t i = 0; i < kThreads; ++i) (*arrays[a])[i] = w[5 + a * kThreads + i];
  for (size_t i = 0; i < kThreads; ++i) {
    check(stk_word_ok(t.saved[i]));
    check(t.thrmod[i] == -1 || stk_word_ok(t.thrmod[i]));
    check(t.uid[i] >= 0 && t.uid[i] <= kUidMax);
    // A name takes 8 words, 32 characters at 4 to a word.
    STRCH(names + i * 8, kThreadName, t.name[i]);
  }
  check(t.curthr == 0 || t.in_use[ix(t.curthr)] != 0);
  T() = t;
}

}  // namespace qex
