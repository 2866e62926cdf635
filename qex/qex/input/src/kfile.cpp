// QEX file units over the shared line cache, and the opening of a QEX file as an input level.
#include "qex/kfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "afile/afile.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "qex/line.h"
#include "qex/encsys.h"
#include "qex/qexmsg.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"

namespace qex {

// Serves QEX files from one in-memory cache of 4096 blocks of 32 characters, so that files opened
// repeatedly are read from disk once. KOPEN finds or loads a file into a slot and binds a unit to
// it; KREAD, KSKIP and KREWND move that unit's own cursors, so several units can share a slot. A
// slot keeps no list of lines: its start and end bitmaps, read in block order, are the line order.
// Closed files stay cached until KOPEN needs their slot or blocks. SRCFIL sits on top, opening a
// file through the cache or directly and making it the current input level.
KFile kfile_block;

namespace {

KFile& K() { return kfile_block; }
// Unit and slot numbers count from 1, which leaves 0 to mean none; the index is not checked here.
KUnit& unit_of(int32_t u) { return K().unit[static_cast<size_t>(u - 1)]; }
KSlot& slot_of(int32_t s) { return K().slot[static_cast<size_t>(s - 1)]; }

// A line file opened "rb": lines read into a blank-padded buffer, the newline and a carriage
// return before it turned into blanks. A line longer than the buffer is consumed whole.
class LineFile {
 public:
  // The destructor closes the file, so KOPEN may return from the middle of a load.
  ~LineFile() { close(); }
  bool open(const std::string& name) {
    f_ = std::fopen(name.c_str(), "rb");
    return f_ != nullptr;
  }
  void close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
  }
  // 0 a line, -1 end of file with nothing read, -2 a read error.
  int32_t read(Fstr buf, int32_t& length) {
    buf.clear();
    length = 0;
    int32_t n = 0;
    bool any = false;
    for (;;) {
      int c = std::fgetc(f_);
      if (c == EOF) {
        // The error test comes before the end-of-file test, so a failed read is not taken for a
        // short file. A last line without a newline still counts as a line.
        if (std::ferror(f_)) return -2;
        if (!any) return -1;
        break;
      }
      any = true;
      if (c == '\n') break;
      if (n < buf.len()) buf.at(n) = static_cast<char>(c);
      ++n;
    }
    int32_t kept = std::min(n, buf.len());
    if (kept > 0 && buf[kept - 1] == '\r') buf.at(kept - 1) = ' ';
    length = buf.sub(0, kept).lenchr();
    return 0;
  }

 private:
  FILE* f_ = nullptr;
};

// The range is tested first because unit_of indexes without a check; a next of 0 marks a closed
// unit.
void check_unit(int32_t u, const char* invalid, const char* closed) {
  if (u < 1 || u > kKUnits) fatalC(invalid, -1);
  if (unit_of(u).next == 0) fatalC(closed, -1);
}

int32_t lowest_free_unit() {
  for (int32_t u = 1; u <= kKUnits; ++u)
    if (unit_of(u).next == 0) return u;
  return 0;
}

// The idle slot (no users, no parent) of the greatest age, the first on equal ages; with
// `with_lines` only slots that hold lines. 0 when none.
int32_t oldest_idle(bool with_lines) {
  int32_t best = 0;
  for (int32_t s = 1; s <= kKSlots; ++s) {
    const KSlot& k = slot_of(s);
    if (k.users != 0 || k.parent != 0 || (with_lines && k.lines == 0)) continue;
    if (best == 0 || k.age > slot_of(best).age) best = s;
  }
  return best;
}

// First fit from the position: `n` free blocks before the next used one. 0 when the cache has
// no room after the position.
int32_t allocate(int32_t& position, int32_t n) {
  KFile& k = K();
  int32_t at = std::max(position, 1);
  while (at + n - 1 <= kBlocks) {
    int32_t used = k.used.next(at - 1);
    if (used == 0 || used >= at + n) {
      for (int32_t b = at; b < at + n; ++b) k.used.set(b);
      position = at + n;
      return at;
    }
    // Continue after the used run.
    at = used;
    while (at <= kBlocks && k.used.test(at)) ++at;
  }
  return 0;
}

// Notes where a routine begins, so that KLOC need not scan the text: "  &routine Calc a" stores
// CALC with its line number. Names over 23 characters and routines after the 35th are not noted,
// and KLOC answers -1 for them.
void index_routine(KSlot& s, std::string_view text, int32_t line) {
  if (text.size() <= 10 || s.routines >= kRoutines) return;
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos || text.size() - i < 9) return;
  std::string key(text.substr(i, 9));
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (key != "&ROUTINE ") return;
  i = text.find_first_not_of(' ', i + 9);
  if (i == std::string_view::npos) return;
  size_t j = text.find(' ', i);
  std::string_view word = text.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
  if (word.size() > static_cast<size_t>(kRoutineName - 1)) return;
  KSlot::Routine& r = s.index[static_cast<size_t>(s.routines++)];
  std::memset(r.name, ' ', sizeof r.name);
  for (size_t c = 0; c < word.size(); ++c) r.name[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[c])));
  r.line = line;
}

void bind(int32_t u, int32_t slot, int32_t parent, int32_t& enc) {
  KUnit& unit = unit_of(u);
  KSlot& s = slot_of(slot);
  unit = KUnit{};
  unit.slot = slot;
  unit.next = 1;
  s.age = 0;
  ++s.users;
  // The first parent is kept when other files open the same slot later. The unit bound here was
  // free and the parent is open, so resetting the unit above cannot have touched the parent.
  if (s.parent == 0) s.parent = parent ? unit_of(parent).slot : 0;
  enc = s.enc;
}

// The text of one line of a slot, from its first block to its last, trailing blanks dropped.
std::string_view line_text(int32_t first, int32_t last) {
  const char* p = K().cache.data() + static_cast<ptrdiff_t>(first - 1) * kBlockWidth;
  return Fstr(const_cast<char*>(p), (last - first + 1) * kBlockWidth).trim();
}

// Advances a unit's cursors past one line; false when the slot has no further line.
bool step(KUnit& u, const KSlot& s) {
  int32_t first = s.starts.next(u.start_cursor), last = s.ends.next(u.end_cursor);
  if (first == 0 || last == 0) return false;
  u.start_cursor = first;
  u.end_cursor = last;
  return true;
}

}  // namespace

void KFLSDR(Fstr name, int32_t& date, int32_t& status) { STATF(name, date, status); }

// Frees the blocks by walking the start and end bits in pairs, which must happen before the
// bitmaps are cleared. The blank name keeps KOPEN from finding the slot again.
void KREMOV(const int32_t& slot) {
  KFile& k = K();
  KSlot& s = slot_of(slot);
  for (int32_t first = s.starts.next(0), last = s.ends.next(0); first != 0 && last != 0;
       first = s.starts.next(first), last = s.ends.next(last))
    for (int32_t b = first; b <= last; ++b) k.used.reset(b);
  s.starts.clear();
  s.ends.clear();
  s.routines = 0;
  s.name.f().clear();
  s.lines = 0;
}

// Status -2 means the cache cannot serve the file, and SRCFIL then reads it directly; -1 and -3
// make SRCFIL fail.
void KOPEN(int32_t& unit, const int32_t& parent, Fstr name, int32_t& enc, int32_t& status) {
  KFile& k = K();
  if (k.caching_off) {
    status = -2;
    return;
  }
  if (parent < 0 || parent > kKUnits) fatalC("Invalid PARLUN (KOPEN)", -1);
  if (parent > 0 && unit_of(parent).next == 0) fatalC("Parent unit closed (KOPEN)", -1);
  // Each turn chooses unit and slot afresh; a second turn comes only after the cache ran full and
  // idle files were evicted.
  for (int32_t attempt = 0;; ++attempt) {
    int32_t u = lowest_free_unit();
    if (u == 0) {
      status = -2;
      return;
    }
    // The slot is found by the exact resolved name: distinct files never share a slot.
    Ftext<128> full;
    ANAME(name, full, -17);
    std::string path = full.str();
    if (path.empty()) {
      status = -2;
      return;
    }
    int32_t slot = 0, date = 0, st = 0;
    for (int32_t s = 1; s <= kKSlots && slot == 0; ++s)
      if (!slot_of(s).name.f().blank() && slot_of(s).name.trim() == path) slot = s;
    if (slot != 0) {
      KFLSDR(full, date, st);
      if (st != 0) {
        status = -1;
        return;
      }
      // An unchanged date word lets the unit share the cached lines without reading the file
      // again.
      if (date == slot_of(slot).date) {
        bind(u, slot, parent, enc);
        unit = u;
        status = 0;
        return;
      }
      KREMOV(slot);
    }
    int32_t file_enc = 0, none = 0;
    // With unit 0, ENCOPN opens and closes the file itself and only reports the encoding type.
    ENCOPN(full, 1, none, file_enc, st);
    if (st != 0) {
      status = -1;
      return;
    }
    LineFile lf;
    if (!lf.open(path)) {
      status = -2;
      return;
    }
    // One character more than a line holds: a longer line is kept one character too long, so
    // that its reader learns it was cut.
    Ftext<kLineMax + 1> buf;
    int32_t length = 0;
    bool no_lines = false;
    if (file_enc != 0) {
      int32_t r = lf.read(buf, length);
      if (r == -2) {
        status = -3;
        return;
      }
      no_lines = r == -1;
    }
    if (slot == 0) {
      KFLSDR(full, date, st);
      if (st != 0) {
        status = -2;
        return;
      }
      slot = oldest_idle(false);
      if (slot == 0) {
        status = -2;
        return;
      }
      if (slot_of(slot).lines > 0) KREMOV(slot);
    }
    KSlot& s = slot_of(slot);
    s.starts.clear();
    s.ends.clear();
    s.routines = 0;
    int32_t lines = 0;
    bool full_cache = false;
    // Lines go first fit from the lowest free block on.
    int32_t position = 1;
    while (position <= kBlocks && k.used.test(position)) ++position;
    while (!no_lines) {
      int32_t r = lf.read(buf, length);
      if (r == -2) {
        status = -3;
        return;
      }
      if (r == -1) break;
      ++lines;
      if (file_enc != 0) {
        ENCDEC(file_enc, buf, length);
        length = buf.f().sub(0, length).lenchr();
      }
      std::string_view text(buf.c, static_cast<size_t>(length));
      size_t comment = text.find("/*");
      if (comment != std::string_view::npos && text.substr(0, comment).find('\'') == std::string_view::npos)
        text = Fstr(text.substr(0, comment)).trim();
      // An empty line still takes one block, since without its start and end bits it would vanish
      // from the line order.
      if (text.empty()) text = " ";
      // Rounds up to whole blocks: 32 characters take one, 33 take two.
      int32_t n = (static_cast<int32_t>(text.size()) + kBlockWidth - 1) / kBlockWidth;
      int32_t first = allocate(position, n);
      if (first == 0) {
        full_cache = true;
        break;
      }
      int32_t last = first + n - 1;
      s.starts.set(first);
      s.ends.set(last);
      char* dst = k.cache.data() + static_cast<ptrdiff_t>(first - 1) * kBlockWidth;
      std::memset(dst, ' ', static_cast<size_t>(n) * kBlockWidth);
      std::memcpy(dst, text.data(), text.size());
      index_routine(s, text, lines);
    }
    if (full_cache) {
      // The lines cached so far go again; room is made by evicting idle files, the oldest
      // first, and the file is read once more.
      s.lines = lines - 1;
      s.name.f().set(path);
      KREMOV(slot);
      int32_t missing = 1;
      if (attempt == 0) {
        for (int32_t r; (r = lf.read(buf, length)) != -1;) {
          if (r == -2) {
            status = -3;
            return;
          }
          ++missing;
        }
      }
      lf.close();
      do {
        int32_t victim = oldest_idle(true);
        if (victim == 0) {
          status = -2;
          return;
        }
        missing -= slot_of(victim).lines;
        KREMOV(victim);
      } while (attempt == 0 && missing > 0);
      continue;
    }
    s.lines = lines;
    s.name.f().set(path);
    s.date = date;
    s.enc = file_enc;
    bind(u, slot, parent, enc);
    unit = u;
    status = 0;
    return;
  }
}

// Status 1 is the end of the file. A line longer than the field gives -1 with the field filled,
// and counts as read.
void KREAD(const int32_t& u, Fstr field, int32_t& length, int32_t& status) {
  check_unit(u, "Invalid LUN (KREAD)", "Unit closed (KREAD)");
  KUnit& unit = unit_of(u);
  KSlot& s = slot_of(unit.slot);
  field.clear();
  length = 0;
  if (s.lines < unit.next || !step(unit, s)) {
    status = 1;
    return;
  }
  // Ages every slot by one and resets this one, so the greatest age marks the file unread for
  // longest.
  for (KSlot& o : K().slot) ++o.age;
  s.age = 0;
  std::string_view text = line_text(unit.start_cursor, unit.end_cursor);
  ++unit.next;
  field.set(text);
  if (static_cast<int32_t>(text.size()) > field.len()) {
    length = field.len();
    status = -1;
    return;
  }
  length = static_cast<int32_t>(text.size());
  status = 0;
}

void KSKIP(const int32_t& u, const int32_t& n, int32_t& status) {
  check_unit(u, "Invalid LUN (KSKIP)", "Unit closed (KSKIP)");
  KUnit& unit = unit_of(u);
  KSlot& s = slot_of(unit.slot);
  s.age = 0;
  if (n < 0) {
    status = -1;
    return;
  }
  unit.next += n;
  status = 0;
  if (unit.next > s.lines + 1) {
    status = -1;
    return;
  }
  // The cursors can stay behind here, because KREAD tests the line number before it steps.
  if (unit.next == s.lines + 1) return;
  for (int32_t i = 0; i < n; ++i) step(unit, s);
}

// Ignores case, and the first of several routines with the same name wins.
void KLOC(const int32_t& u, Fstr label, int32_t& line) {
  check_unit(u, "Invalid LUN (KLOC)", "Unit closed (KLOC)");
  const KSlot& s = slot_of(unit_of(u).slot);
  line = -1;
  std::string want(label.trim());
  if (want.size() > static_cast<size_t>(kRoutineName)) return;
  for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int32_t i = 0; i < s.routines; ++i) {
    const KSlot::Routine& r = s.index[static_cast<size_t>(i)];
    if (Fstr(const_cast<char*>(r.name), kRoutineName).trim() == want) {
      line = r.line;
      return;
    }
  }
}

void KREWND(const int32_t& u) {
  check_unit(u, "Invalid LUN (KREWND)", "Unit closed (KREWND)");
  KUnit& unit = unit_of(u);
  unit.next = 1;
  unit.start_cursor = unit.end_cursor = 0;
  slot_of(unit.slot).age = 0;
}

// The lines stay cached for the next KOPEN. Closed files that had this slot as parent become idle
// and may be evicted.
void KCLOSE(const int32_t& u) {
  check_unit(u, "Invalid LUN (KCLOSE)", "Unit already closed (KCLOSE)");
  KUnit& unit = unit_of(u);
  int32_t slot = unit.slot;
  unit = KUnit{};
  KSlot& s = slot_of(slot);
  if (s.users > 0) --s.users;
  for (KSlot& o : K().slot)
    if (o.parent == slot && o.users == 0) o.parent = 0;
}

// The file is opened before SRCPSH, so a failed open does not push a level.
void SRCFIL(Fstr name, Fstr args, int32_t& status) {
  status = -1;
  SourceBlock& s = source_block;
  Ftext<128> file;
  SRCFND(file, name, 1);
  if (Fstr(file).blank()) {
    trace(Trace::src, "srcfil can't find file");
    return;
  }
  // The number in fillun is a cache unit only while qkache is set; otherwise it comes from AOPEN
  // and must not be passed as a parent.
  int32_t parent = s.qkache && s.fillun >= 1 && s.fillun <= kKUnits ? s.fillun : 0;
  int32_t unit = 0, enc = 0, st = 0;
  KOPEN(unit, parent, file, enc, st);
  bool cached = st == 0;
  if (st == -2) {
    if (file.trim() == s.filnam.trim()) SRCCA();
    AOPEN(unit, file, st);
    if (st != 0) return;
    // For an encoded file this leaves the unit behind the header, at the first real line.
    ENCOPN(file, 1, unit, enc, st);
    if (st != 0) {
      queue_value(file.trim());
      QEXMSG(2, Fstr("Cannot read encoded QEX file %1%"));
      // ENCOPN closes the unit and sets it to 0 when the header cannot be read, but leaves it open
      // for a bad encoding type.
      if (unit != 0) ACLOSE(unit);
      return;
    }
  } else if (st != 0) {
    return;
  }
  SRCPSH();
  SYMSCP(0);
  s.fillun = unit;
  s.filtyp = kSrcFile;
  s.qkache = cached ? 1 : 0;
  src_set_name(file.trim());
  s.enc = enc;
  s.filstr = strmak(s.filnam, s.filnam_len);
  LineBlock& l = line_block;
  l.args.f().set(args.trim());
  l.args_length = l.args.f().lenchr();
  l.args_parsed = 0;
  l.args_allowed = 1;
  THRTYP(kSrcFile, 0);
  status = 0;
}

void QEXFIL(Fstr name, Fstr args, int32_t& status) { SRCFIL(name, args, status); }

}  // namespace qex
