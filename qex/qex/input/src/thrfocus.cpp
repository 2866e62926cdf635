// Thread focus, modality, the synchronisation of thread menus, menu owners and the dump.
#include "qex/thrfocus.h"

#include <algorithm>
#include <string>
#include <vector>

#include "mobase/mes.h"
#include "qex/hooks.h"
#include "qex/qexmsg.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/thrsys.h"

namespace qex {

namespace {

// Changes which threads hold the focus, and so which may be chosen for reading, by setting flags
// in the shared thread table. THRFOK sets them and, when the running thread may have to change,
// parks it and lets THRFND choose. THRMDL builds on THRFOK: it notes the uids of the other focused
// threads on a stack and takes their focus, and THRKIL gives it back from that stack. THRSYN
// visits threads by switching to them and then returns to the starting one. Slots count from 1;
// curthr 0 means no thread.
ThreadTable& T() { return thread_table; }
size_t ix(int32_t slot) { return static_cast<size_t>(slot - 1); }
bool used(int32_t slot) { return slot >= 1 && slot <= kThreads && T().in_use[ix(slot)] != 0; }
bool focused(int32_t slot) { return used(slot) && T().focus[ix(slot)] != 0; }

// Types whose thread shows a menu that waits for a pick: focus given to such a thread does
// not make it the one to read from. A key menu reads keys and counts as no menu here.
bool waits_for_pick(int32_t type) {
  switch (type) {
    case kSrcPulldown:
    case kSrcPulldownBlock:
    case kSrcSidebar:
    case kSrcSidebarBlock:
    case kSrcMatrix:
    case kSrcForm:
      return true;
    default:
      return false;
  }
}

// Parks the running thread and sets curthr to 0. Without that, THRCTX would return at once if
// THRFND picked the same slot, and leave its parked state unloaded.
void choose_again() {
  THRSAV();
  T().curthr = 0;
  THRFND();
}

}  // namespace

// Code 0 acts on the named thread, 1 on the current one, 2 on all threads in use, 3 on all of
// those but the current one. A nonzero value in on counts as 1.
void THRFOK(const int32_t& code, Fstr name, const int32_t& on) {
  ThreadTable& t = T();
  int32_t flag = on != 0 ? 1 : 0;
  bool changed = false;
  int32_t slot = 0;
  switch (code) {
    case 0:
    case 1:
      if (code == 0) {
        THRNAM(name, slot);
        if (slot == 0) FATAL(Fstr("Cannot find thread (THRFOK)"), -1);
      } else {
        slot = t.curthr;
        if (!used(slot)) return;
      }
      changed = t.focus[ix(slot)] != flag;
      t.focus[ix(slot)] = flag;
      break;
    case 2:
    case 3:
      for (int32_t s = 1; s <= kThreads; ++s) {
        if (!used(s) || (code == 3 && s == t.curthr)) continue;
        changed = changed || t.focus[ix(s)] != flag;
        t.focus[ix(s)] = flag;
      }
      break;
    default:
      FATAL(Fstr("Invalid code (THRFOC)"), -1);
  }
  if (!changed) return;
  // Choose again if the current thread has no focus, if a group gained it, or if a named thread
  // gained it that does not wait for a pick. Focus given to a named pulldown thread leaves a
  // focused current thread reading.
  bool again = !focused(t.curthr) || (flag && (code == 2 || code == 3)) ||
               (flag && code == 0 && !waits_for_pick(t.ty[ix(slot)]));
  if (again) choose_again();
}

void THRMDL(const int32_t& code, const int32_t& slot) {
  if (code != 1) return;
  ThreadTable& t = T();
  if (tracing(Trace::thr)) THRDMP();
  // Must come before THRFOK: code 3 spares the current thread, and that has to be this slot.
  THRCTX(slot);
  // A new modal stack: the uids of the other focused threads, then their count on top.
  int32_t& modal = t.thrmod[ix(slot)];
  if (modal < 0) {
    modal = 0;
  } else {
    STKREL(modal);
  }
  int32_t count = 0;
  for (int32_t s = 1; s <= kThreads; ++s) {
    if (s == slot || !focused(s)) continue;
    STKPSH(modal, t.uid[ix(s)]);
    ++count;
  }
  // With uids 4 and 7 focused the stack is 4, 7, 2 from the bottom; THRKIL pops the 2 and then
  // that many uids.
  STKPSH(modal, count);
  int32_t off = 0;
  THRFOK(3, Fstr(""), off);
  if (tracing(Trace::thr)) THRDMP();
}

void THRSYN(Fstr name, const int32_t& code) {
  if (code < 0 || code > 3) FATAL(Fstr("Invalid code (THRSYN)"), -1);
  ThreadTable& t = T();
  int32_t entry = t.curthr, named = 0;
  if (code == 0) {
    THRNAM(name, named);
    if (named == 0) return;
  }
  for (int32_t s = 1; s <= kThreads; ++s) {
    bool selected = code == 0 ? s == named : code == 1 ? s == entry : code == 2 || s != entry;
    if (!selected || !used(s) || t.smgid[ix(s)] == 0) continue;
    // The form's variables are those of its thread.
    THRCTX(s);
    hooks.menu_sync(t.smgid[ix(s)]);
  }
  if (used(entry)) THRCTX(entry);
}

// Names the threads of the given menu ids, the current menu first, the others by falling uid. With
// uid 3 current and 5, 2, 9 behind it the order is 3, 9, 5, 2. An id without a thread keeps uid 0,
// a blank name and an output id of 0.
void THRLST(const int32_t& current, const int32_t& count, const int32_t* ids, Fstr names, int32_t* ids_out) {
  ThreadTable& t = T();
  // Takes no more entries than names has room for: 96 characters at 32 each give 3.
  int32_t n = std::clamp(count, 0, names.len() / kThreadName);
  struct Entry {
    Ftext<kThreadName> name;
    int32_t uid = 0;
  };
  std::vector<Entry> list(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t s = 1; s <= kThreads; ++s) {
      if (used(s) && t.smgid[ix(s)] == ids[i]) {
        list[static_cast<size_t>(i)].name = t.name[ix(s)];
        list[static_cast<size_t>(i)].uid = t.uid[ix(s)];
        break;
      }
    }
  }
  for (int32_t i = 1; i < n; ++i) {
    if (ids[i] == current) {
      std::swap(list[0], list[static_cast<size_t>(i)]);
      break;
    }
  }
  if (n > 1) {
    std::stable_sort(list.begin() + 1, list.end(), [](const Entry& a, const Entry& b) { return a.uid > b.uid; });
  }
  for (int32_t i = 0; i < n; ++i) {
    const Entry& e = list[static_cast<size_t>(i)];
    names.sub(i * kThreadName, kThreadName).set(e.name.trim());
    int32_t id = 0;
    for (int32_t s = 1; s <= kThreads && e.uid != 0; ++s) {
      if (used(s) && t.uid[ix(s)] == e.uid) {
        id = t.smgid[ix(s)];
        break;
      }
    }
    ids_out[i] = id;
  }
}

void THRDMP() {
  ThreadTable& t = T();
  QEXMSG(4, Fstr("      n  name------------  ty smgid UID  focus- thrmod foccnt"));
  for (int32_t s = 1; s <= kThreads; ++s) {
    if (!used(s)) continue;
    size_t i = ix(s);
    queue_value(s == t.curthr ? std::string_view("**") : std::string_view(" "));
    queue_value(s);
    queue_value(t.name[i].trim());
    queue_value(t.ty[i]);
    queue_value(t.smgid[i]);
    queue_value(t.uid[i]);
    queue_value(t.focus[i]);
    queue_value(t.thrmod[i]);
    int32_t top = 0;
    // A thrmod of -1 means no modal stack; otherwise the top is the count of uids, shown as
    // foccnt.
    if (t.thrmod[i] >= 0 && STKSIZ(t.thrmod[i]) > 0) {
      STKTOP(t.thrmod[i], top);
      queue_value(top);
    } else {
      queue_value(std::string_view(" "));
    }
    QEXMSG(4, Fstr("  %1,2% %2,-2%. %3,16% %4,-2% %5,-7% %6,3% %7,7% %8,6% %9%"));
  }
  for (int32_t s = 1; s <= kThreads; ++s)
    if (used(s) && t.thrmod[ix(s)] >= 0) STKDMP(Fstr("thrmod"), t.thrmod[ix(s)]);
  STKDMP(Fstr("resume"), t.resume);
}

}  // namespace qex
