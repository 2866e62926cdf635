// Section channels: section tables held open in the slots of the section block.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mobase/mes.h"
#include "mobase/srt.h"
#include "mofeat/qiro.h"
#include "secsys/secsys.h"
#include "secint.h"

namespace {

// Hands out 1-based slot numbers for tables reached through the INF calls, then reads, appends and
// sorts records by slot. The create and open routines fill a free slot of seccmn, the reads and
// writes move its counters, and closing frees it. A nonzero handle is what marks a slot as held,
// so callers must keep slot numbers only until they close them. SECSRT drives a sort whose
// call-backs read one slot and append to another through the shared srt state.
bool valid(int32_t slot) { return slot >= 1 && slot <= kSecSlots && seccmn.slot[slot - 1].handle != 0; }
SectionSlot& at(int32_t slot) { return seccmn.slot[slot - 1]; }

// Returns 0 when all slots are held. Nothing is reserved: the slot counts as taken only once the
// caller stores a handle in it.
int32_t free_slot() {
  for (int32_t i = 0; i < kSecSlots; ++i)
    if (seccmn.slot[i].handle == 0) return i + 1;
  return 0;
}

// "sec<name>" for a route-system name.
std::string sec_name(Fstr name) { return "sec" + name.str(); }

void create(int32_t& slot, Fstr cover, const std::string& table, const int32_t& tmpl, int32_t& status) {
  // tmpl is a reference read after this line, so it must not be the same variable as slot.
  slot = 0;
  int32_t s = free_slot();
  if (s == 0) {
    NONFTL("Not enough SECSYS channels", -1);
    status = -1;
    return;
  }
  // Checked before INFCAT, so a bad template number leaves no new table behind.
  if (tmpl != 0 && !valid(tmpl)) {
    status = -2;
    return;
  }
  // INFCAT names the table "<prefix>.<name>": the name here is what follows the prefix.
  int32_t handle = 0;
  INFCAT(cover, table, handle, status);
  if (status != 0) return;
  if (tmpl != 0) {
    INFHCP(at(tmpl).handle, handle, status);
    if (status != 0) {
      // No slot holds the handle yet, so it has to be closed here or it would stay open with no
      // owner.
      INFCLS(handle);
      return;
    }
  }
  int32_t reclen = 0;
  INFINF(handle, 2, reclen);
  at(s) = SectionSlot{handle, reclen < 0 ? 0 : reclen, 0, 0, 0, 0};
  slot = s;
  status = 0;
}

void open(int32_t& slot, Fstr cover, const std::string& suffix, const int32_t& access, int32_t& status) {
  slot = 0;
  int32_t s = free_slot();
  if (s == 0) {
    NONFTL("Not enough SECSYS channels", -1);
    status = -1;
    return;
  }
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> prefix, table;
  INFARC(cover, dir, word, prefix);
  if (prefix.f().blank()) {
    status = -1;
    return;
  }
  // With prefix "ABC", name "01" coming through SECOPN gives "ABC.sec01"; SECOPN2 passes its table
  // name without the "sec".
  const std::string full = prefix.str() + "." + suffix;
  table.f().set(full);
  int32_t handle = 0, nrec = 0, reclen = 0;
  VIVIRU(table, dir, word, access, handle, nrec, reclen, status);
  if (status != 0) return;
  INFINF(handle, 6, nrec);
  INFINF(handle, 2, reclen);
  at(s) = SectionSlot{handle, reclen, nrec, 0, 0, 0};
  slot = s;
  status = 0;
}

void read(const int32_t& slot, int32_t& recno, int32_t* buf, int32_t& status) {
  recno = 0;
  if (!valid(slot)) {
    status = -1;
    return;
  }
  SectionSlot& s = at(slot);
  // position counts the records already read, so with count 3 the reads return 1, 2 and 3 and the
  // next one gives -1, the same status as a bad slot or a failed INFGET.
  if (s.position >= s.count) {
    status = -1;
    return;
  }
  INFGET(s.handle, s.position + 1, buf, status);
  if (status != 0) {
    status = -1;
    return;
  }
  s.position += 1;
  recno = s.position;
  // A record whose first word differs from the filter value ends the run: the filter is switched
  // off and -1 returned, with position already past that record.
  if (s.filter != 0 && buf[0] != s.filter_value) {
    s.filter = 0;
    status = -1;
  }
}

void close(const int32_t& slot) {
  if (!valid(slot)) return;
  INFCLS(at(slot).handle);
  // Resetting the whole entry also clears the counters and filter, so the next table in this slot
  // starts afresh.
  at(slot) = SectionSlot{};
}

// State of the sort call-backs.
struct SortState {
  int32_t in = 0, out = 0;
  int32_t next = 0;     // last record read
  int32_t written = 0;  // records written
  int32_t words = 0;    // record length in words
  std::vector<int32_t> buf;
} srt;

// Input call-back of the sort. It counts in srt.next instead of the slot's position, so a sort
// neither disturbs sequential reading nor applies the filter.
void RDSEC(int32_t* rec, int32_t& end) {
  SectionSlot& s = at(srt.in);
  if (srt.next >= s.count) {
    end = 1;
    return;
  }
  int32_t status = 0;
  srt.buf.assign(static_cast<size_t>(srt.words), 0);
  INFGET(s.handle, srt.next + 1, srt.buf.data(), status);
  if (status != 0) FATAL("ERROR READING SECTION FILE (RDSEC)", -1);
  srt.next += 1;
  std::copy(srt.buf.begin(), srt.buf.end(), rec);
  end = 0;
}

// Copies the bits of a word into a float; a pointer cast would break the aliasing rules.
float real_word(const int32_t* rec, int32_t k) {
  float f;
  static_assert(sizeof f == sizeof *rec);
  std::memcpy(&f, rec + k, sizeof f);
  return f;
}

// Orders by word 0 as an integer, then by words 2 and 3 as floats; records equal in all three
// compare as 0.
int32_t SECCMP(const int32_t* a, const int32_t* b) {
  if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
  for (int32_t k : {2, 3}) {
    float fa = real_word(a, k), fb = real_word(b, k);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  return 0;
}

void WRTSEC(const int32_t* rec) {
  srt.buf.assign(rec, rec + srt.words);
  // The seventh word is renumbered in sorted order, 1 for the first record written. This is why
  // SECSRT refuses records under seven words.
  srt.buf[6] = srt.written + 1;
  int32_t recno = 0, status = 0;
  SECWT(srt.out, recno, srt.buf.data(), status);
  if (status != 0) FATAL("ERROR WRITING SECTION FILE (WRTSEC)", -1);
  srt.written += 1;
}

}  // namespace

void sec_create_scratch(int32_t& slot, Fstr cover, Fstr name, const int32_t& tmpl, Fstr table, int32_t& status) {
  slot = 0;
  int32_t s = free_slot();
  if (s == 0) {
    NONFTL("Not enough SECSYS channels", -1);
    status = -1;
    return;
  }
  if (tmpl != 0 && !valid(tmpl)) {
    status = -2;
    return;
  }
  int32_t handle = 0;
  INFCST(cover, name, table, handle, status);
  if (status != 0) return;
  if (tmpl != 0) {
    INFHCP(at(tmpl).handle, handle, status);
    if (status != 0) {
      INFCLS(handle);
      return;
    }
  }
  int32_t reclen = 0;
  INFINF(handle, 2, reclen);
  at(s) = SectionSlot{handle, reclen < 0 ? 0 : reclen, 0, 0, 0, 0};
  slot = s;
  status = 0;
}

void SECCRE(int32_t& slot, Fstr cover, Fstr name, const int32_t& tmpl, int32_t& status) {
  create(slot, cover, sec_name(name), tmpl, status);
}

void SECCRE2(int32_t& slot, Fstr cover, Fstr table, const int32_t& tmpl, int32_t& status) {
  create(slot, cover, table.str(), tmpl, status);
}

void SECOPN(int32_t& slot, Fstr cover, Fstr name, const int32_t& access, int32_t& status) {
  open(slot, cover, sec_name(name), access, status);
}

void SECOPN2(int32_t& slot, Fstr cover, Fstr table, const int32_t& access, int32_t& status) {
  open(slot, cover, table.str(), access, status);
}

void SECRD(const int32_t& slot, int32_t& recno, int32_t* buf, int32_t& status) { read(slot, recno, buf, status); }
void SECRD2(const int32_t& slot, int32_t& recno, int32_t* buf, int32_t& status) { read(slot, recno, buf, status); }

void SECWT(const int32_t& slot, int32_t& recno, const int32_t* buf, int32_t& status) {
  recno = 0;
  if (!valid(slot)) {
    status = -1;
    return;
  }
  SectionSlot& s = at(slot);
  // Always appends. count moves only after a successful INFPUT, so a failed write leaves the same
  // record number for the next attempt.
  INFPUT(s.handle, s.count + 1, buf, status);
  if (status != 0) return;
  s.count += 1;
  recno = s.count;
}

void SECCLS(const int32_t& slot) { close(slot); }
void SECCLS2(const int32_t& slot) { close(slot); }

int32_t SECINF(const int32_t& slot, const int32_t& kind) {
  if (kind != 1 && kind != 2) {
    MESINT(kind);
    MESRTN("SECINF");
    FATAL("%1% is not a legal value for KIND.", -1);
  }
  // 0 stands for a slot that is not held; an illegal kind is fatal even then.
  if (!valid(slot)) return 0;
  return kind == 1 ? at(slot).reclen : at(slot).handle;
}

void SECSRT(const int32_t& in, const int32_t& out, int32_t*, const int32_t& size, int32_t& status) {
  if (!valid(in) || !valid(out)) {
    status = -1;
    return;
  }
  // The call-backs take no context argument, so the sort's state is global and must be reset
  // before each run; two sorts cannot overlap.
  srt = SortState{};
  srt.in = in, srt.out = out;
  // Bytes rounded up to whole words: 25 to 28 bytes all give 7. Only the input slot's length is
  // consulted.
  srt.words = (at(in).reclen + 3) / 4;
  if (srt.words < 7) {
    status = -2;  // a section record holds at least seven words
    return;
  }
  // Records that fit in size words after two record buffers, each taking one extra word: size 1000
  // with 40-word records gives 920 / 41 = 22.
  int32_t capacity = (size - 2 * srt.words) / (srt.words + 1);
  if (capacity < 1) capacity = 1;
  SRTFIL(RDSEC, SECCMP, WRTSEC, srt.words, capacity, status);
}
