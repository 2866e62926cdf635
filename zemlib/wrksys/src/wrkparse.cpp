// Qualified QIRO table names.
#include "wrksys/wrksys.h"

void WRKPARSE_F(Fstr, Fstr directory, Fstr owner, Fstr table, Fstr database, Fstr library,
                Fstr subdir, int32_t& status) {
  directory.clear();
  owner.clear();
  table.clear();
  database.clear();
  library.clear();
  subdir.clear();
  status = -1;
}
