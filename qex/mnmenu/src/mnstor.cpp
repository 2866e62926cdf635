// The generic operations of a menu store: records on a memory channel, the occupied and
// in-use sets, the reuse of a stored menu whose file is unchanged.
#include <algorithm>
#include <cstring>
#include <string>

#include "mobase/chr.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "qex/kfile.h"
#include "qex/mnstore.h"
#include "qex/qexmsg.h"

namespace qex {

namespace {

[[noreturn]] void stop(const char* tmpl) { FATAL(Fstr(tmpl), -1); }

// The file's date word now; 0 for a blank name or a file that cannot be examined.
int32_t date_of(Fstr file) {
  if (file.blank()) return 0;
  int32_t date = 0, st = 0;
  KFLSDR(file, date, st);
  return st == 0 ? date : 0;
}

std::string stored_file(const MenuStore& s) {
  Ftext<kMenuFileWidth> name;
  unpack_text(s.area.data() + kRecordFile - 1, kMenuFileWidth, name);
  return name.str();
}

void read_record(int32_t n, MenuStore& s, const char* failure) {
  int32_t st = 0;
  MEMGET(s.channel, n, s.area.data(), st);
  if (st != 0) stop(failure);
}

}  // namespace

void pack_text(Fstr text, int32_t chars, int32_t* words) {
  const int32_t n = std::max(chars, 0);
  std::string field(static_cast<size_t>((n + 3) / 4 * 4), '\0');
  std::fill(field.begin(), field.begin() + n, ' ');
  const std::string_view t = text.all();
  std::copy_n(t.begin(), std::min<size_t>(t.size(), static_cast<size_t>(n)), field.begin());
  std::memcpy(words, field.data(), field.size());
}

void unpack_text(const int32_t* words, int32_t chars, Fstr text) {
  const int32_t n = std::clamp(chars, 0, text.len());
  std::string t(reinterpret_cast<const char*>(words), static_cast<size_t>(n));
  for (char& c : t)
    if (c == '\0') c = ' ';
  text.set(t);
}

void MNINI(const int32_t& length, MenuStore& s) {
  int32_t st = 0;
  s = MenuStore{};
  MEMCRE(length, s.channel, st);
  int32_t st1 = 0, st2 = 0;
  if (st == 0) {
    BITCRE(s.occupied, st1);
    BITCRE(s.in_use, st2);
  }
  if (st != 0 || st1 != 0 || st2 != 0) stop("~ create channel (MNINI)");
  s.area.assign(static_cast<size_t>(length), 0);
}

void MNSTOR(Fstr file, Fstr name, int32_t& n, MenuStore& s) {
  int32_t free = 1;
  while (BITTST(s.occupied, free) != 0) ++free;
  const int32_t one = 1;
  BITSET(s.occupied, free, one);
  s.high = std::max(s.high, free);
  s.area[kRecordDate - 1] = date_of(file);
  pack_text(file, kMenuFileWidth, s.area.data() + kRecordFile - 1);
  pack_text(name, kMenuNameWidth, s.area.data() + kRecordName - 1);
  int32_t st = 0;
  MEMPUT(s.channel, free, s.area.data(), st);
  if (st != 0) stop("~ write record (MNSTOR)");
  n = free;
  s.current = free;
  trace(Trace::thr, "mnstor - stored file %1%, menuid %2%", file.trim(), n);
}

void MNQLOA(Fstr file, int32_t& n, MenuStore& s, MenuRelease release, MenuFits fits) {
  Ftext<kMenuFileWidth> wanted;
  wanted.f().set(file.all());
  CHRCAS(wanted);
  trace(Trace::thr, "mnqloa - looking for menu %1%", wanted.trim());
  n = 0;
  for (s.current = 1; s.current <= s.high; ++s.current) {
    const int32_t r = s.current;
    if (BITTST(s.occupied, r) == 0) continue;
    read_record(r, s, "~ read record (MNQLOA)");
    const Ftext<kMenuFileWidth> stored(stored_file(s));
    Ftext<kMenuFileWidth> name = stored;
    CHRCAS(name);
    if (name.trim() != wanted.trim()) continue;
    // The date is that of the file the record was read from: the name asked for may differ
    // from it in case, and on this file system such a name may name no file at all.
    Ftext<kMenuFileWidth> from = stored;
    if (date_of(from) == s.area[kRecordDate - 1] && (fits == nullptr || fits(s.area.data()))) {
      n = r;
      s.current = r;
      trace(Trace::thr, "mnqloa - found in memsys, record %1%", r);
      return;
    }
    // The file has changed since it was stored, or its record no longer fits: the record goes
    // unless a display holds it.
    if (BITTST(s.in_use, r) == 0) release(r);
    s.current = r;
  }
  trace(Trace::thr, "mnqloa - not in common");
  n = 0;
  s.current = 0;
}

void MNLOAD(const int32_t& n, MenuStore& s) {
  if (n < 1 || BITTST(s.occupied, n) == 0) stop("bad record (MNLOAD)");
  read_record(n, s, "~ read record (MNLOAD)");
  s.current = n;
  trace(Trace::thr, "loaded from common - channel %1%  menuid %2%", s.channel, n);
}

void MNSAVE(const int32_t& n, MenuStore& s) {
  int32_t st = 0;
  MEMPUT(s.channel, n, s.area.data(), st);
  if (st != 0) stop("~ write record (MNSAVE)");
  trace(Trace::thr, "mnsave - saved %1%", n);
}

void MNCOPY(Fstr file, Fstr name, int32_t& n, MenuStore& s, void (*own)()) {
  trace(Trace::thr, "mncopy - copying record %1%, name %2%, file %3%", n, name.trim(), file.trim());
  MNLOAD(n, s);
  if (own) own();
  int32_t copy = 0;
  MNSTOR(file, name, copy, s);
  n = copy;
  trace(Trace::thr, "mncopy - copied to record %1%", n);
}

void MNUSED(const int32_t& code, const int32_t& n, int32_t& result, MenuStore& s) {
  const int32_t on = 1, off = 0;
  switch (code) {
    case 0:
      result = n >= 1 && BITTST(s.in_use, n) != 0 ? 1 : -1;
      trace(Trace::thr, "mnused - query record %1%, in use %2%", n, result);
      return;
    case 1:
      if (n >= 1) BITSET(s.in_use, n, on);
      trace(Trace::thr, "mnused - setting record %1% - in use", n);
      result = 0;
      return;
    case -1:
      if (n >= 1) BITSET(s.in_use, n, off);
      trace(Trace::thr, "mnused - setting record %1% - not in use", n);
      result = 0;
      return;
    default:
      stop("Invalid CODE (MNUSED)");
  }
}

void MNQIT(MenuStore& s) {
  if (s.channel != 0) MEMDEL(s.channel);
  if (s.occupied != 0) BITCLS(s.occupied);
  if (s.in_use != 0) BITCLS(s.in_use);
  s = MenuStore{};
}

}  // namespace qex
