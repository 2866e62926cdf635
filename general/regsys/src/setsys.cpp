// The set system: sets kept as linked lists of elements in one memory channel, found through
// one index channel per set type.
#include "regsys/setsys.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "mobase/mem.h"
#include "mobase/mes.h"

// Keeps sets of integer pairs as ordered linked lists whose elements, for all set types, share one
// memory channel. A lookup goes from type and key through the type's index channel to the first
// element, then along the next links until 0. Freed elements form a list of their own, from which
// NEWELM draws before it extends the channel. All state, iteration cursors included, sits in
// setblk, so there is one set system at a time; SETINI must come before any other use, and SETEND
// releases the channels. Inconsistent data ends the command through FATAL.
SetBlock setblk;

namespace {

// Links are element numbers counted from 1, so a next of 0 marks the end of a list.
struct Elem {
  int32_t first = 0, second = 0, next = 0;
};

// Fatal "<text> (<routine>)".
[[noreturn]] void die(const char* text, const char* routine) {
  const std::string t = std::string(text) + " (" + routine + ")";
  FATAL(t, -1);
}

void check_type(int32_t type, const char* routine) {
  if (type < 1 || type > setblk.ntypes) die("Wrong set type number", routine);
}

Elem get(int32_t e, const char* routine) {
  int32_t w[3] = {0, 0, 0}, status = 0;
  if (e < 1) die("Cannot read set data", routine);
  MEMGET(setblk.elements, e, w, status);
  if (status != 0) die("Cannot read set data", routine);
  return Elem{w[0], w[1], w[2]};
}

void put(int32_t e, const Elem& x, const char* routine) {
  const int32_t w[3] = {x.first, x.second, x.next};
  int32_t status = 0;
  MEMPUT(setblk.elements, e, w, status);
  if (status != 0) die("Cannot read set data", routine);
}

void set_first(int32_t type, int32_t key, int32_t element, const char* routine) {
  int32_t status = 0;
  MEMPUT(setblk.index[type - 1], key, &element, status);
  if (status != 0) die("Cannot read set index", routine);
}

// Puts the element at the head of the free list and overwrites its next link, so a caller that
// still needs the old link must have read the element before.
void free_elem(int32_t e, const char* routine) {
  Elem x;
  x.next = setblk.free_head;
  put(e, x, routine);
  setblk.free_head = e;
}

// The sign of the second value plays no part in the order: (0, -5) and (0, 5) take the same place,
// and same() treats them as one member.
bool before(int32_t f1, int32_t s1, int32_t f2, int32_t s2) {
  if (f1 != f2) return f1 < f2;
  return std::abs(s1) < std::abs(s2);
}
bool same(int32_t f1, int32_t s1, int32_t f2, int32_t s2) { return f1 == f2 && std::abs(s1) == std::abs(s2); }

// The members of a set, in order.
std::vector<Elem> members(int32_t type, int32_t key, const char* routine) {
  std::vector<Elem> out;
  int32_t e = 0, empty = 1;
  FSTELM(type, key, e, empty);
  for (int32_t steps = 0; !empty && e != 0; ++steps) {
    // A sound list cannot hold more elements than were ever handed out, so going past count means
    // that the links run in a circle.
    if (steps > setblk.count) die("Cannot read set data", routine);
    Elem x = get(e, routine);
    out.push_back(x);
    e = x.next;
  }
  return out;
}

// Makes a set hold exactly the members given (in order).
void store(int32_t type, int32_t key, const std::vector<Elem>& list) {
  // The old elements are freed first and may be reused for the new list. That is harmless to a
  // source set because members() has already copied it; an empty list just leaves the set empty.
  DELSET(type, key);
  int32_t last = -1;
  for (const Elem& m : list) {
    const int32_t w[2] = {m.first, m.second};
    SETAPP(type, key, w, last);
  }
}

// The sign merge of two equal members: negative when their signs agree, positive when not.
int32_t merged(int32_t mine, int32_t theirs) {
  // For equal members of size 5: (5, 5) and (-5, -5) give -5, while (5, -5) and (-5, 5) give 5.
  const bool agree = (mine < 0) == (theirs < 0);
  return agree ? -std::abs(mine) : std::abs(mine);
}

}  // namespace

void SETINI(const int32_t& ntypes) {
  if (ntypes < 1 || ntypes > kSetTypes) FATAL("Wrong number of set types (SETINI)", -1);
  // Releases the channels of an earlier set system before setblk is overwritten and their handles
  // are lost.
  SETEND();
  setblk = SetBlock{};
  setblk.ntypes = ntypes;
  int32_t status = 0;
  for (int32_t t = 0; t < ntypes; ++t) {
    MEMCRE(1, setblk.index[t], status);
    if (status != 0) FATAL("Cannot initialize set indexes (SETINI)", -1);
  }
  MEMCRE(3, setblk.elements, status);
  if (status != 0) FATAL("Cannot initialize set data structure (SETINI)", -1);
  for (int32_t& c : setblk.mst_elem) c = -1;
}

void SETEND() {
  for (int32_t t = 0; t < setblk.ntypes; ++t)
    if (setblk.index[t] != 0) MEMDEL(setblk.index[t]);
  if (setblk.elements != 0) MEMDEL(setblk.elements);
  setblk = SetBlock{};
}

void SETCLR() {
  // No channel is written. With high at 0 every key counts as empty, and NEWSET zeroes the index
  // records it skips before it raises high again, so old index contents do not come back.
  for (int32_t& h : setblk.high) h = 0;
  setblk.count = 0;
  setblk.free_head = 0;
  setblk.mbr_elem = setblk.scn_elem = -1;
  for (int32_t& c : setblk.mst_elem) c = -1;
}

void SETRET(const int32_t& type) {
  if (type < 1 || type > kSetTypes) FATAL("Wrong set type number (SETRET)", -1);
  // Empties all sets of the type by hiding their index records; their elements do not go to the
  // free list.
  setblk.high[type - 1] = 0;
}

void FSTELM(const int32_t& type, const int32_t& key, int32_t& first, int32_t& empty) {
  check_type(type, "FSTELM");
  first = 0, empty = 1;
  // Index records above high may not exist or may hold old contents, so such a key is answered as
  // empty without a read.
  if (key < 1 || key > setblk.high[type - 1]) return;
  int32_t status = 0;
  MEMGET(setblk.index[type - 1], key, &first, status);
  if (status != 0) FATAL("Cannot read set index (FSTELM)", -1);
  empty = first == 0 ? 1 : 0;
}

void NEWELM(int32_t& element) {
  if (setblk.free_head != 0) {
    element = setblk.free_head;
    int32_t w[3] = {0, 0, 0}, status = 0;
    MEMGET(setblk.elements, element, w, status);
    if (status != 0) FATAL("Cannot read set data structure (NEWELM)", -1);
    // The next free element must be taken from the link before the record is cleared below.
    setblk.free_head = w[2];
  } else {
    element = ++setblk.count;
  }
  const int32_t clear[3] = {0, 0, 0};
  int32_t status = 0;
  MEMPUT(setblk.elements, element, clear, status);
  if (status != 0) FATAL("Cannot read set data structure (NEWELM)", -1);
}

void NEWSET(const int32_t& type, const int32_t& key, int32_t& element) {
  check_type(type, "NEWSET");
  if (key < 1) FATAL("Set number out of range (NEWSET)", -1);
  int32_t& high = setblk.high[type - 1];
  // Keys skipped over get an empty index record, since FSTELM reads every key up to high. With
  // high 3 and key 6, records 4 and 5 are set to 0 before 6 is filled.
  for (int32_t k = high + 1; k < key; ++k) set_first(type, k, 0, "NEWSET");
  if (key > high) high = key;
  NEWELM(element);
  // A list already standing under this key would be cut loose, not freed. ADDMBR therefore calls
  // this for empty sets only, and SETAPP runs DELSET first.
  set_first(type, key, element, "NEWSET");
}

void LNKELM(const int32_t& element, const int32_t& next) {
  Elem x = get(element, "LNKELM");
  x.next = next;
  put(element, x, "LNKELM");
}

void ADDMBR(const int32_t& type, const int32_t& key, const int32_t* member) {
  int32_t e = 0, empty = 1;
  FSTELM(type, key, e, empty);
  if (empty) {
    NEWSET(type, key, e);
    put(e, Elem{member[0], member[1], 0}, "ADDMBR");
    return;
  }
  int32_t prev = 0;
  Elem x = get(e, "ADDMBR");
  // Stops at the first element not below the member, or at the last one. In a set of (0, 3) and
  // (0, 7), adding (0, 5) stops at 7 with prev on 3 and goes between them; adding (0, 9) also
  // stops at 7 and goes behind it.
  while (before(x.first, x.second, member[0], member[1]) && x.next != 0) {
    prev = e;
    e = x.next;
    x = get(e, "ADDMBR");
  }
  if (same(x.first, x.second, member[0], member[1])) {
    // A member already present keeps its element and its link; only the sign of the second value
    // changes, by the merge rule.
    put(e, Elem{member[0], merged(member[1], x.second), x.next}, "ADDMBR");
    return;
  }
  int32_t n = 0;
  NEWELM(n);
  if (before(member[0], member[1], x.first, x.second)) {
    put(n, Elem{member[0], member[1], e}, "ADDMBR");
    if (prev != 0)
      LNKELM(prev, n);
    else
      set_first(type, key, n, "ADDMBR");
  } else {
    put(n, Elem{member[0], member[1], 0}, "ADDMBR");
    LNKELM(e, n);
  }
}

void DELMBR(const int32_t& type, const int32_t& key, const int32_t* member) {
  int32_t e = 0, empty = 1;
  FSTELM(type, key, e, empty);
  int32_t prev = 0;
  while (!empty && e != 0) {
    Elem x = get(e, "DELMBR");
    if (same(x.first, x.second, member[0], member[1])) {
      if (prev != 0)
        LNKELM(prev, x.next);
      else
        set_first(type, key, x.next, "DELMBR");
      // Freed only after the list has been linked around it, using the copy of the link in x. A
      // member that is not found leaves the set unchanged.
      free_elem(e, "DELMBR");
      return;
    }
    prev = e;
    e = x.next;
  }
}

void DELSET(const int32_t& type, const int32_t& key) {
  int32_t e = 0, empty = 1;
  FSTELM(type, key, e, empty);
  if (empty) return;
  for (int32_t steps = 0; e != 0; ++steps) {
    if (steps > setblk.count) FATAL("Cannot read set data (DELSET)", -1);
    Elem x = get(e, "DELSET");
    // This overwrites the stored link, so the walk goes on from the copy in x.
    free_elem(e, "DELSET");
    e = x.next;
  }
  set_first(type, key, 0, "DELSET");
}

void SETNIL(const int32_t& type, const int32_t& key) {
  check_type(type, "SETNIL");
  // Clears the index entry alone; unlike DELSET, it does not put the elements on the free list.
  if (key >= 1 && key <= setblk.high[type - 1]) set_first(type, key, 0, "SETNIL");
}

void POPMBR(const int32_t& type, const int32_t& key, int32_t* member, int32_t& empty) {
  int32_t e = 0;
  FSTELM(type, key, e, empty);
  if (empty) return;
  Elem x = get(e, "POPMBR");
  member[0] = x.first, member[1] = x.second;
  // When the last member is taken, x.next is 0 and the set becomes empty.
  set_first(type, key, x.next, "POPMBR");
  free_elem(e, "POPMBR");
}

void GETNOW(int32_t* member, int32_t& element) {
  Elem x = get(element, "GETNOW");
  member[0] = x.first, member[1] = x.second;
  // Moves the caller's position on, to 0 after the last member. The element passed in must be a
  // real one, as get() is fatal for numbers below 1.
  element = x.next;
}

void SEENXT(const int32_t& type, const int32_t& key, int32_t* member, int32_t& end, int32_t& element) {
  // On entry, -1 means not started and 0 means past the last member. The position is not advanced
  // here; the iterators below call GETNOW for that.
  if (element == -1) {
    int32_t empty = 1;
    FSTELM(type, key, element, empty);
    if (empty) element = 0;
  }
  if (element == 0) {
    end = 1;
    return;
  }
  Elem x = get(element, "SEENXT");
  member[0] = x.first, member[1] = x.second;
  end = 0;
}

void SETAPP(const int32_t& type, const int32_t& key, const int32_t* member, int32_t& last) {
  int32_t e = 0;
  if (last == -1) {
    // Starting a set discards what the key held before. Members are appended without comparison,
    // so the caller must supply them in ascending order for ADDMBR and the merges to work on the
    // set later.
    DELSET(type, key);
    NEWSET(type, key, e);
  } else {
    NEWELM(e);
    LNKELM(last, e);
  }
  put(e, Elem{member[0], member[1], 0}, "SETAPP");
  last = e;
}

void CPYSET(const int32_t& type, const int32_t& key, const int32_t& ttype, const int32_t& tkey) {
  if (type == ttype && key == tkey) return;
  store(ttype, tkey, members(type, key, "CPYSET"));
}

void SETUNI(const int32_t& sign, const int32_t& ta, const int32_t& ka, const int32_t& tb, const int32_t& kb,
            const int32_t& tt, const int32_t& kt) {
  std::vector<Elem> a = members(ta, ka, "SETUNI"), b = members(tb, kb, "SETUNI"), out;
  // With sign 0 or 1 every member takes part; from 2 on only those with a positive second value
  // do.
  auto taken = [&](const Elem& m) { return sign <= 1 || m.second > 0; };
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && !taken(a[i])) {
      ++i;
      continue;
    }
    if (j < b.size() && !taken(b[j])) {
      ++j;
      continue;
    }
    // Both lists are in order, so taking the lower head each time keeps the result in order, as
    // store() needs.
    if (j >= b.size() || (i < a.size() && before(a[i].first, a[i].second, b[j].first, b[j].second))) {
      out.push_back(a[i++]);
    } else if (i >= a.size() || before(b[j].first, b[j].second, a[i].first, a[i].second)) {
      out.push_back(b[j++]);
    } else {
      Elem m = b[j];
      // For a member in both sets, sign 0 keeps the one from the first set and any other value
      // merges the signs. With sign 1, 5 and -5 give 5; with sign 2, 5 and 5 give -5.
      if (sign != 0) m.second = merged(b[j].second, a[i].second);
      else m = a[i];
      out.push_back(m);
      ++i, ++j;
    }
  }
  store(tt, kt, out);
}

void SETINT(const int32_t& ta, const int32_t& ka, const int32_t& tb, const int32_t& kb, const int32_t& tt,
            const int32_t& kt) {
  std::vector<Elem> a = members(ta, ka, "SETINT"), b = members(tb, kb, "SETINT"), out;
  for (const Elem& m : a)
    for (const Elem& n : b)
      if (same(m.first, m.second, n.first, n.second)) {
        // The result keeps the order and the signs of the first set; the second only decides which
        // members stay.
        out.push_back(m);
        break;
      }
  store(tt, kt, out);
}

void SETSAM(const int32_t& ta, const int32_t& ka, const int32_t& tb, const int32_t& kb, int32_t& result) {
  std::vector<Elem> a = members(ta, ka, "SETSAM"), b = members(tb, kb, "SETSAM");
  result = a.size() == b.size() ? 1 : 0;
  // Comparing position by position is enough because both sets are in the same order. Signs are
  // ignored, so sets that differ in signs alone count as the same.
  for (size_t i = 0; result && i < a.size(); ++i)
    if (!same(a[i].first, a[i].second, b[i].first, b[i].second)) result = 0;
}

void MBRNXT(const int32_t& type, const int32_t& key, int32_t* member, int32_t& end) {
  SetBlock& s = setblk;
  // There is one cursor for all callers: asking for another set restarts it, so two sets cannot be
  // read in turns here. A loop left early resumes where it stopped unless another set is asked for
  // in between.
  if (s.mbr_type != type || s.mbr_key != key) s.mbr_type = type, s.mbr_key = key, s.mbr_elem = -1;
  SEENXT(type, key, member, end, s.mbr_elem);
  if (end) {
    s.mbr_type = 0, s.mbr_key = 0, s.mbr_elem = -1;
    return;
  }
  // The cursor already points to the following element, so the member just returned may be
  // deleted, but the one after it may not.
  GETNOW(member, s.mbr_elem);
}

void SETSCN(const int32_t& type, int32_t& key, int32_t* member, int32_t& end) {
  SetBlock& s = setblk;
  check_type(type, "SETSCN");
  if (s.scn_type != type) s.scn_type = type, s.scn_key = 1, s.scn_elem = -1;
  while (s.scn_key <= s.high[type - 1]) {
    SEENXT(type, s.scn_key, member, end, s.scn_elem);
    if (!end) {
      key = s.scn_key;
      GETNOW(member, s.scn_elem);
      // After the last member of a set the scan moves to the next key at once. Empty keys are
      // passed over by the loop: with members in sets 1 and 4 only, key goes from 1 to 4.
      if (s.scn_elem == 0) ++s.scn_key, s.scn_elem = -1;
      return;
    }
    ++s.scn_key, s.scn_elem = -1;
  }
  // With the type cleared, the next call starts again from key 1.
  s.scn_type = 0, s.scn_key = 0, s.scn_elem = -1;
  end = 1;
}

void MSTSCN(const int32_t& type, const int32_t& slot, int32_t* member, int32_t& end) {
  if (slot < 1 || slot > kSetCursors) FATAL("Set number out of range (MSTSCN)", -1);
  // The slot is both the cursor number and the key of the set read, so up to 100 sets can be read
  // in turns. The cursor does not record the type, so a slot must be read to its end before it is
  // used with another type.
  int32_t& c = setblk.mst_elem[slot - 1];
  SEENXT(type, slot, member, end, c);
  if (end) {
    c = -1;
    return;
  }
  GETNOW(member, c);
}
