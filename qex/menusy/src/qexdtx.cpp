// The end of a &DATA block: its command run on the collected lines, or the block aborted.
#include "afile/afile.h"
#include "mobase/lun.h"
#include "ossys/ossys.h"
#include "qex/engine.h"
#include "qex/line.h"
#include "qex/menusy.h"
#include "qex/qexmsg.h"

namespace qex {

void QEXDTX(const int32_t& run) {
  EngineBlock& e = engine_block;
  LineBlock& l = line_block;
  if (run != 0) {
    if (e.data_unit > 0) ACLOSE(e.data_unit);
    e.data_unit = 0;
    int32_t st = 0;
    OSEXEC(e.data_command, e.data_file, st);
    if (st != 0) {
      // The file stays and the block stays open: its file takes the lines that follow, until
      // the block ends again or its level ends and aborts it.
      queue_value(e.data_command.trim());
      QEXMSG(2, Fstr("Unable to start %1%"));
      QEXMSG(2, Fstr("Unable to execute &DATA block"));
      AAPPEN(e.data_unit, e.data_file, st);
      if (st != 0) e.data_unit = 0;
      return;
    }
  } else {
    QEXMSG(2, Fstr("Aborting &DATA block"));
    if (e.data_unit > 0) ACLOSE(e.data_unit);
    e.data_unit = 0;
  }
  // A file that is gone already (removed while the block was open) needs no deleting.
  int32_t st = 0;
  AEXIST(e.data_file, st);
  if (st == 0) ADELET(e.data_file, st);
  else st = 0;
  if (st != 0) {
    QEXMSG(2, Fstr("Unable to delete &DATA file"));
    return;
  }
  l.data_active = 0;
  l.data_depth = 0;
}

}  // namespace qex
