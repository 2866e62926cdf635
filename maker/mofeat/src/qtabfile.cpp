// The files behind QIRO tables: a table's data file and a QIRO directory's directory file.
#include "mofeat/qtabfile.h"

#include <string>

#include "qtab.h"
#include "store.h"

namespace {

// A result longer than the caller's field is not cut: the field is cleared and status becomes -2,
// so a shortened path can never pass for the name of another file.
void put(Fstr out, const std::string& s, int32_t& status) {
  if (static_cast<int32_t>(s.size()) > out.len()) {
    out.clear();
    status = -2;
    return;
  }
  out.set(s);
  status = 0;
}

}  // namespace

void INFTBF(Fstr table, Fstr dir, Fstr word, Fstr path, int32_t& status) {
  using namespace mofeat_impl;
  path.clear();
  // The early returns below leave this -1 and a blank path, so blank names, a corrupt directory
  // file and an unknown table look alike to the caller.
  status = -1;
  const std::string t = lower(table.str()), d = dir.str();
  const std::string w = word.blank() ? "ZEM" : upper(word.str());
  if (t.empty() || d.empty()) return;
  QDir q;
  if (load_qdir(absolute(d), q) != kOk) return;
  const int rec = find_rec(q, w, t);
  const int number = rec < 0 ? -1 : rec_number(q, q.recs[static_cast<size_t>(rec)]);
  if (number < 0) return;
  put(path, table_path(q, number), status);
}

void INFDRF(Fstr dir, Fstr path, int32_t& status) {
  using namespace mofeat_impl;
  path.clear();
  QDir q;
  const std::string abs = absolute(dir.str());
  load_qdir(abs, q);
  put(path, dir_file(abs, q.conv), status);
}
