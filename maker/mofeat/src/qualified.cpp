// Qualified table names: tables kept in a Kelvarn database, placed by the program through
// feature slot 1; and the cannot-open message of a table.
#include <string>

#include "mobase/mes.h"
#include "mobase/slots.h"
#include "mofeat/feat.h"
#include "mofeat/qiro.h"
#include "store.h"

namespace {

// Feature slot 1: qualified name in; QIRO directory path, owner, table, database, library and
// sub-directory out; status 0 or -1.
using ParseTableFn = void(Fstr, Fstr, Fstr, Fstr, Fstr, Fstr, Fstr, int32_t&);

}  // namespace

namespace mofeat_impl {

bool place_qualified(const std::string& name, std::string& dir, std::string& word, std::string& table) {
  SlotRoutine slot = FEAT_Slot(1);
  if (!slot) return false;
  Ftext<256> d, t, sub;
  Ftext<32> o, db, lib;
  int32_t status = -1;
  slot_as<ParseTableFn>(slot)(Fstr(name), d, o, t, db, lib, sub, status);
  if (status != 0 || d.f().blank() || t.f().blank()) return false;
  dir = d.str();
  word = o.str();
  table = t.str();
  return true;
}

}  // namespace mofeat_impl

void KL_INFPTH_F(Fstr name, Fstr path, Fstr owner, Fstr table, Fstr database, Fstr library, Fstr subdir,
                 int32_t& status) {
  status = -1;
  SlotRoutine slot = FEAT_Slot(1);
  if (slot && name.trim().find('@') != std::string_view::npos)
    slot_as<ParseTableFn>(slot)(name, path, owner, table, database, library, subdir, status);
  if (status != 0) {
    status = -1;
    for (Fstr f : {path, owner, table, database, library, subdir}) f.clear();
  }
}

void CANTMS(Fstr name, const int32_t& kind) {
  MESCHR(name, name.lenchr(), 0);
  NONFTL(Fstr(kind == 1 ? "Cannot open table %1%" : "Cannot open %1%"), -1);
}
