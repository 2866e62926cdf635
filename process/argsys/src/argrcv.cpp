// Opening the argument stream: the IPC base name, the derived names, the stale status file.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "afile/afile.h"
#include "base/path.h"
#include "argsys/argsys.h"
#include "base/text.h"
#include "mobase/base.h"
#include "mobase/exit.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/stream.h"

ArgBlock argcmn;

ArgBlock::ArgBlock() {
  std::memset(status_file, ' ', sizeof status_file);
  std::memset(base, ' ', sizeof base);
}

namespace {

[[noreturn]] void arg_fatal(const char* routine, const char* text) {
  MESRTN(routine);
  FATAL(text, -1);
}

// The marker stands in for the command line only while debugging is switched on.
bool debugging() {
  const char* v = std::getenv("ZEM_DEBUG");
  return v != nullptr && *v != '\0';
}

// The names are read into a field one character longer than the base name, so that a
// longer name is seen and refused rather than cut into another name.
using NameField = Ftext<sizeof(ArgBlock::base) + 1>;

[[noreturn]] void invalid_name() { arg_fatal("ARGRCV", "Invalid IPC base name (ARGRCV)"); }

// A program started by hand (no argument stream beside the name it was given, or an option
// for a name) says how it is started, writes nothing and ends non-zero: a status file or a
// return stream written under such a name would be read by the next program started so.
[[noreturn]] void not_started_by_shell(const char* message) {
  int32_t code = -1;
  NONFTL(Fstr(message), code);
  const std::string name = base::upper(program_invocation_short_name);
  std::fflush(stdout);
  std::fprintf(stderr,
               "%s is a Morvane command: the command shell zemexec starts it and hands it its arguments in an\n"
               "argument stream. Run it as\n"
               "    zemexec -c \"%s ...\"\n"
               "(zemexec --help %s lists its arguments and gives an example).\n",
               name.c_str(), name.c_str(), name.c_str());
  int32_t value = 2;
  EXIT(value);
}

// The stream file of a name given on the command line exists as a regular file.
bool stream_exists(Fstr stream) { return base::is_file(std::string(stream.trim())); }

// The first line of the marker file becomes the base name; the marker is consumed. A name
// that could lead out of the working directory is refused.
void read_marker(NameField& base) {
  int32_t unit = 0, status = -1;
  AOPEN(unit, kArgMarker, status);
  if (status != 0) arg_fatal("ARGRCV", "Could not open IPC file sent from ZEMEXEC");
  int32_t length = 0;
  MREADA(unit, base, length, status);
  ACLOSE(unit);
  int32_t del = 0;
  ADELET(kArgMarker, del);
  if (status != 0 || base.f().blank()) arg_fatal("ARGRCV", "Could not open IPC file sent from ZEMEXEC");
  std::string_view b = base.trim();
  if (b.find('/') != std::string_view::npos || b.find("..") != std::string_view::npos) invalid_name();
}

}  // namespace

void ARGRCV() {
  NameField base;
  int32_t status = -1;
  if (debugging()) AEXIST(kArgMarker, status);
  const bool marker = status == 0;
  if (marker) {
    read_marker(base);
  } else {
    OSLINE(base, status);
    if (status != 0 || base.f().blank()) not_started_by_shell("No command line argument (ARGRCV)");
    if (base.c[0] == '-') not_started_by_shell("Cannot open argument file (ARGRCV)");
  }
  if (base.f().lenchr() > static_cast<int32_t>(sizeof argcmn.base)) invalid_name();
  std::memcpy(argcmn.base, base.c, sizeof argcmn.base);

  // The derived names must fit their fields whole: a cut name would be another file.
  NameField stream, status_file;
  GENSFN(stream, status_file, Fstr(argcmn.base));
  const int32_t room = static_cast<int32_t>(sizeof argcmn.status_file);
  if (stream.f().lenchr() > room || status_file.f().lenchr() > room) {
    Fstr(argcmn.base).clear();
    invalid_name();
  }
  // The status file is created through its full name, which must fit as well.
  Ftext<sizeof(ArgBlock::status_file)> full;
  ANAME(status_file.f().sub(0, room), full, -17);
  if (full.f().blank()) {
    Fstr(argcmn.base).clear();
    invalid_name();
  }
  if (!marker && !stream_exists(stream.f().sub(0, room))) {
    Fstr(argcmn.base).clear();
    not_started_by_shell("Cannot open argument file (ARGRCV)");
  }
  std::memcpy(argcmn.status_file, status_file.c, sizeof argcmn.status_file);

  // A status file from an earlier run must never stand for this one: if it cannot be
  // removed, the run ends here.
  AEXIST(Fstr(argcmn.status_file), status);
  if (status == 0) {
    ADELET(Fstr(argcmn.status_file), status);
    if (status != 0) arg_fatal("ARGRCV", "Cannot delete old status file (ARGRCV)");
  }

  SSETFIL(stream.f().sub(0, room));
  SOPEN(status);
  if (status != 0) arg_fatal("ARGRCV", "Cannot open argument file (ARGRCV)");
}
