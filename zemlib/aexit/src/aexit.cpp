// The exit protocol.
#include "aexit/aexit.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "afile/afile.h"
#include "argsys/argsys.h"
#include "cpfile/cpfile.h"
#include "dvisys/dvisys.h"
#include "evssys/evssys.h"
#include "mobase/exit.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/stream.h"
#include "mofeat/cover.h"
#include "mofeat/feat.h"

ExitBlock aexcmn;

namespace {

bool names_known() { return !Fstr(argcmn.base).blank() && !Fstr(argcmn.status_file).blank(); }

const char* completion_word(int32_t kind) {
  if (kind == kExitNormal) return "AOK";
  if (kind == kExitError) return "ERROR";
  return "FATAL";
}

// One record: the completion word left-aligned in 16 characters.
void write_status(int32_t kind) {
  aexcmn.status_written = true;
  if (!names_known()) return;
  Ftext<16> word(completion_word(kind));
  int32_t unit = 0, status = -1;
  ACREAT(unit, Fstr(argcmn.status_file), status);
  if (status != 0) {
    std::fprintf(stderr, "Cannot create the status file %s (AEXIT)\n", Fstr(argcmn.status_file).str().c_str());
    return;
  }
  // The status file is for the shell alone, like the argument stream beside it.
  ::chmod(Fstr(argcmn.status_file).str().c_str(), 0600);
  MWRITA(unit, word, 16, status);
  ACLOSE(unit);
  if (status != 0)
    std::fprintf(stderr, "Cannot write the status file %s (AEXIT)\n", Fstr(argcmn.status_file).str().c_str());
}

// With ZEM_STATE_DUMP naming a directory, the interpreter's state as the command holds it at
// its end is first written there whole (every part, as the shell writes it), under the base
// name's last part and ".state" (made private as every stream is): tests compare it word for word with the state the
// shell holds after taking it back.
void dump_state() {
  const char* dir = std::getenv("ZEM_STATE_DUMP");
  if (dir == nullptr || *dir == '\0') return;
  std::string base(Fstr(argcmn.base).trim());
  base = base.substr(base.rfind('/') + 1);
  const std::string path = std::string(dir) + "/" + base + ".state";
  if (path.size() > 128) return;
  SSETFIL(Fstr(path));
  SCREAT();
  if (SCRSTS() != 0) return;
  QEXSND(1);
  SCLOSE();
}

// The return stream, in its fixed order; false when it could not be written completely.
bool send_state() {
  // A fatal error while the arguments were read leaves the stream open for reading.
  SCLOSE();
  if (aexcmn.qex_received) dump_state();
  Ftext<128> stream;
  GENSFN(stream, Fstr(argcmn.status_file), Fstr(argcmn.base));
  SSETFIL(stream);
  SCREAT();
  bool created = SCRSTS() == 0;
  const ExitBlock& b = aexcmn;
  if (b.qex_received) {
    QEXSND(0);
    P23SND();
  }
  if (b.device_send) DVISND();
  if (b.rel_received) RELSND();
  if (b.event_send) EVSSND();
  MESSND();
  WRKSND();
  CSND();
  PRJSND();
  ISPSND();
  LOGSND(1);
  CPGSND();
  SCLOSE();
  bool ok = created && SCLSTS() == 0;
  if (!ok) std::fprintf(stderr, "Cannot write the return stream %s (AEXIT)\n", stream.str().c_str());
  return ok;
}

}  // namespace

void AEXBLK() {
  aexcmn = ExitBlock{};
  aexcmn.send_state = 1;
}

void AEXIT(const int32_t& kind) {
  ExitBlock& b = aexcmn;
  if (b.running) {
    if (!b.status_written) write_status(kExitFatal);
    EXIT(0);
  }
  b.running = true;

  if (QIACOPEN() != 0) {
    Ftext<128> who;
    int32_t length = 0;
    MESWHO(who, length);
    if (who.trim() == "ZEM") MOSRVR_DISCONNECT();
  }

  // The command's coverages appear only now, and only when it ends well.
  int32_t outcome = kind;
  int32_t committed = 0;
  FEATCOMMIT(kind, committed);
  if (committed != 0 && kind == kExitNormal) {
    int32_t code = -1;
    NONFTL(Fstr("Unable to complete the output coverage."), code);
    outcome = kExitError;
  }

  if (b.send_state) {
    if (!names_known()) {
      b.status_written = true;
      std::fprintf(stderr, "No IPC base name: no status file or return stream written (AEXIT)\n");
    } else {
      // The status file comes last, so the shell never finds a completion word beside a
      // half-written state.
      bool sent = send_state();
      write_status(sent ? outcome : kExitFatal);
    }
  }

  CPEND();
  if (kind == kExitFatal) TRACEBACK();
  int32_t status = 0;
  FEATEND(status);
  // Without a status file the exit value is the only word on how the command ended: a fatal
  // end before the names were known is never a success.
  if (b.send_state && !names_known()) {
    int32_t value = 2;
    EXIT(value);
  }
  if (kind != kExitNormal) EXIT(0);
}

void AEXFIN() {
  AEXEND(kExitNormal);
  EXIT(0);
}

void AEXREL() { aexcmn.rel_received = 1; }

void AEXQEX() { aexcmn.qex_received = 1; }
