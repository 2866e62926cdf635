// Reading a menu file for its dump: the interpreter's menu system started, the header checked,
// the kind's reader run and its printer called.
#include <ostream>

#include "menudump/menudump.h"
#include "mobase/mes.h"
#include "qex/hooks.h"
#include "qex/entry.h"
#include "qex/menusy.h"
#include "qex/mnfile.h"
#include "qex/smgsys.h"

namespace menudump {

void start() {
  qex::QEXRLS(0);
  qex::hooks = qex::default_hooks();
  qex::smg_register();
  qex::menu_register();
  MESIAM(Fstr("ZEM"));
  qex::QEXINI();
}

int32_t dump(const std::string& file, std::ostream& out) {
  auto refused = [&](int32_t status) {
    out << "status " << status << "\n";
    return status;
  };
  int32_t handle = 0, st = 0;
  qex::MNOPEN(Fstr(file), handle, st);
  if (st != 0) return refused(-1);
  const int32_t any = 0;
  qex::MNVLID(handle, Fstr(file), any, st);
  if (st < 0) return refused(st);  // the check has closed the file
  const KindDump* k = find_kind(st);
  if (k == nullptr) {
    qex::MNCLOS(handle);
    out << qex::menu_kind_name(st) << " menus are not dumped\n";
    return refused(-4);
  }
  int32_t status = 0;
  k->read(file, st, handle, status);
  if (status != 0) return refused(status);
  k->print(out, st);
  return 0;
}

}  // namespace menudump
