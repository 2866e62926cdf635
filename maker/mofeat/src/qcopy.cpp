// Full names of QIRO tables and table copies.
#include "mofeat/qcopy.h"

#include <string>
#include <vector>

#include "mobase/lun.h"
#include "mofeat/qiro.h"
#include "mofeat/wrk.h"

// Builds full table names and copies tables through the handle calls. INFFUL drops a closing qiro
// directory, so /w/qiro with roads.pat becomes /w/roads.pat, and leaves the result blank when it
// would not fit. CPYINF returns -2 for an existing target and -1 for other failures.
void INFFUL(Fstr dir, Fstr word, Fstr table, Fstr full) {
  (void)word;
  full.clear();
  std::string d(dir.trim()), t(table.trim());
  if (t.empty()) return;
  std::string name;
  if (d == "qiro") {
    name = t;
  } else if (d.size() >= 5 && d.compare(d.size() - 5, 5, "/qiro") == 0) {
    name = d.substr(0, d.size() - 5) + "/" + t;
  } else {
    name = d.empty() ? t : d + "/" + t;
  }
  Ftext<128> absolute;
  ANAME(Fstr(name), absolute, -17);
  if (absolute.f().blank() || absolute.f().lenchr() > full.len()) return;
  full.set(absolute.trim());
}

void CPYINF(Fstr from, Fstr to, int32_t& status) {
  Ftext<128> from_dir, to_dir;
  Ftext<8> from_word, to_word;
  Ftext<32> from_table, to_table;
  INFPTH(from, from_dir, from_word, from_table);
  INFPTH(to, to_dir, to_word, to_table);
  status = -1;
  if (from_table.f().blank() || to_table.f().blank()) return;
  int32_t exists = 0;
  INFEXF(to_table, to_dir, to_word, exists);
  if (exists != 0 && exists != -1) {
    status = -2;
    return;
  }
  int32_t in = 0, nrec = 0, reclen = 0, st = 0;
  VIVIRU(from_table, from_dir, from_word, 1, in, nrec, reclen, st);
  if (st != 0) return;
  int32_t out = 0;
  INFDEF(to_table, to_dir, to_word, in, out, st);
  if (st != 0) {
    INFCLS(in);
    return;
  }
  // Rounded up to whole words: 10-byte records get 3 words.
  std::vector<int32_t> record(static_cast<size_t>(reclen) / 4 + 1);
  bool ok = true;
  for (int32_t r = 1; r <= nrec && ok; ++r) {
    INFGET(in, r, record.data(), st);
    if (st == 0) INFPUT(out, r, record.data(), st);
    ok = st == 0;
  }
  INFCLS(in);
  INFCLS(out);
  if (!ok) {
    // Closing stores what was written so far, so a partial copy has to be erased after INFCLS.
    INFERS(to_table, to_dir, to_word, st);
    return;
  }
  // INFCLS returns no status; only looking for the table shows whether it was stored.
  INFEXF(to_table, to_dir, to_word, exists);
  status = exists != 0 && exists != -1 ? 0 : -1;
}
