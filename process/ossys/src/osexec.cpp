// Operating-system lines: the QIRO program, the shell program, and the command processor.
#include <cstring>
#include <string>

#include "base/text.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/pager.h"
#include "mobase/prog.h"
#include "mobase/qexports.h"
#include "mobase/task.h"
#include "mobase/tok.h"
#include "ossys/ossys.h"

namespace {

constexpr int32_t kLine = 1024;

const char* const kQiroPrefixes[] = {
    "QIRO ",
    "ZEM QIRO ",
    "$ZEMHOME/BIN/QIRO ",
    "ZEM $ZEMHOME/BIN/QIRO ",
    "$ZEMHOME/BIN/ZEM QIRO ",
    "$ZEMHOME/BIN/ZEM $ZEMHOME/BIN/QIRO ",
    "%ZEMHOME%/BIN/QIRO ",
    "ZEM %ZEMHOME%/BIN/QIRO ",
    "%ZEMHOME%/BIN/ZEM %ZEMHOME%/BIN/QIRO ",
    "%ZEMHOME%/BIN/ZEM QIRO ",
};
// The prefixes whose empty rest means the default directory ("*").
const char* const kOneWordQiro[] = {"QIRO ", "$ZEMHOME/BIN/QIRO ", "%ZEMHOME%/BIN/QIRO "};
const char* const kShellPrefixes[] = {"ZEM ", "$ZEMHOME/BIN/ZEM ", "%ZEMHOME%/BIN/ZEM "};

using base::upper;

std::string trim(std::string_view s) { return std::string(base::trim(s)); }

bool begins(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// A full name (128 characters) of the given kind.
std::string full_name(std::string_view name, int32_t kind) {
  char full[128];
  ANAME(Fstr(name), Fstr(full, 128), kind);
  return std::string(Fstr(full, 128).trim());
}

// One word of a program's argument vector: a name with blanks stays one word.
std::string word(const std::string& s) { return s.find(' ') == std::string::npos ? s : "\"" + s + "\""; }

// The shell program (zemexec in the programs' directory) run on the rest of a line; a last "&"
// means: start it and do not wait (it is no argument of the program).
void run_shell_program(std::string rest, const std::string& in) {
  int32_t mode = 1;
  if (!rest.empty() && rest.back() == '&') {
    mode = 3;
    rest = trim(rest.substr(0, rest.size() - 1));
  }
  const std::string program = word(full_name("zemexec", -26));
  if (rest.empty()) rest = " ";
  MESCHR(Fstr(program), static_cast<int32_t>(program.size()), 0);
  MESCHR(Fstr(rest), static_cast<int32_t>(rest.size()), 0);
  char command[kLine];
  int32_t length = 0;
  MESSUB(Fstr("%1% %2%"), Fstr(command, kLine), length);
  PRGEXE(Fstr(command, kLine), mode, Fstr(in), Fstr(""));
}

// Whether a packed upper-case line starts with one of the suite's commands.
bool suite_command(const std::string& copy) {
  for (const char* c : {"TOVRAN", "MESKIL", "PUNDRA", "KORVEL", "SALVIN", "BRENIK"}) {
    const size_t n = std::strlen(c);
    if (copy.compare(0, n, c) == 0 && (copy.size() == n || copy[n] == ' ')) return true;
  }
  return false;
}

// A file name as one word for the command processor: single-quoted, "'" written as '\''.
std::string shell_word(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q.push_back(c);
  }
  return q + "'";
}

}  // namespace

void OSEXEC(Fstr line, Fstr input, int32_t& status) {
  status = 0;
  std::string in;
  if (!input.blank()) {
    int32_t st = 0;
    AEXIST(input, st);
    if (st != 0) {
      status = st;
      return;
    }
    in = full_name(input.trim(), -17);
  }

  // The left-aligned line, and its packed upper-case copy for the recognition.
  char left_buf[kLine];
  Fstr left_f(left_buf, kLine);
  left_f.set(line.all());
  const int32_t to_left = -1;
  CHRJST(left_f, to_left);
  const std::string left(left_f.all());
  char copy_buf[kLine];
  Fstr copy_f(copy_buf, kLine);
  copy_f.set(left);
  CHRPAK(copy_f);
  CHRCAS(copy_f);
  const std::string copy(copy_f.all());

  if (copy.find('<') == std::string::npos) {
    for (const char* p : kQiroPrefixes) {
      if (!begins(copy, p)) continue;
      const size_t at = upper(left).find("QIRO ");
      std::string rest = trim(left.substr(at + 5));
      std::string dir, out;
      const size_t gt = rest.find('>');
      if (gt != std::string::npos) {
        const std::string o = trim(rest.substr(gt + 1));
        if (!o.empty()) out = full_name(o, -17);
      }
      if (gt != std::string::npos && gt > 0) {
        dir = trim(rest.substr(0, gt));
      } else if (gt == std::string::npos && !rest.empty()) {
        dir = rest;
      } else {
        for (const char* one : kOneWordQiro)
          if (std::strcmp(one, p) == 0) dir = "*";
      }
      OSQIRO(Fstr(dir), Fstr(in), Fstr(out), status);
      return;
    }
    if (copy.find('>') == std::string::npos) {
      // A line that starts with one of the suite's commands runs it through the shell program,
      // as "ZEM <line>" does: the command processor knows no such program.
      if (suite_command(copy)) {
        run_shell_program(trim(left), in);
        status = 0;
        return;
      }
      for (const char* p : kShellPrefixes) {
        if (!begins(copy, p)) continue;
        const size_t skip = left[0] == '$' ? 17 : (left[0] == '%' ? 18 : 4);
        run_shell_program(trim(left.substr(skip)), in);
        status = 0;
        return;
      }
    }
  }

  // Any other line goes to the command processor as it stands.
  std::string command = trim(left);
  if (!in.empty()) command += " < " + shell_word(in);
  OPRSYS(Fstr(command));
  status = SCSTRT() != 0 ? -1 : 0;
}

void OSQIRO(Fstr directory, Fstr input, Fstr output, int32_t& status) {
  const std::string d(directory.trim());
  std::string work;
  if (d == "*") work = full_name("", -8);
  else if (d.empty()) work = full_name("qiro", 0);
  else work = d;
  int32_t st = 0;
  DPUSH(Fstr(work), st);
  if (st != 0) {
    INFORM("QIRO directory cannot be accessed.", -1);
    status = -10;
    return;
  }
  STALOG(Fstr("QIRO"));
  const int32_t wait = 1;
  PRGEXE(Fstr(word(full_name("qiro", -26))), wait, input, output);
  DPOP();
  ENDLOG(Fstr("#"), Fstr("QIRO"));
  SMGRST();
  status = 0;
}
