// The file, directory and name bodies: [DIR], [ENTRYNAME], [PATHNAME], [JOINFILE], [COPY],
// [RENAME], [SCRATCHNAME] and [TASK].
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "mobase/chr.h"
#include "mobase/dirs.h"
#include "mobase/fcopy.h"
#include "mobase/lun.h"
#include "mobase/names.h"
#include "mobase/scr.h"
#include "mobase/task.h"
#include "mobase/textfn.h"
#include "mobase/unit.h"
#include "mofeat/qcopy.h"
#include "mofeat/qiro.h"
#include "mofeat/wrk.h"
#include "body.h"
#include "qex/funfile.h"
#include "qex/qexmsg.h"
#include "qex/srcsys.h"
#include "wrksys/wrksys.h"

namespace qex {

namespace {

constexpr int32_t kPath = 128;

// A part of a name that may be empty: a single blank stands for an empty one.
void put_part(std::string_view text, Fstr result, int32_t& length, int32_t& status) {
  put_result(text.empty() ? std::string_view(" ") : text, result, length, status);
}

// An option argument at `place` (1-based) that may be left out: its entry in the list, or
// `absent` when the call has fewer arguments; false, with the status `place`, when it names no
// entry.
bool optional_option(Fstr word, int32_t place, int32_t count, const char* list, int32_t width, int32_t entries,
                     int32_t absent, int32_t& value, int32_t& status) {
  // `absent` is stored before the count is looked at, so `word` is not read when the argument was
  // left out: with place 3 and count 2 the caller gets `absent` and true. A word that is given but
  // not in the list leaves `value` at 0.
  value = absent;
  if (count < place) return true;
  value = option_of(word, list, width, entries);
  if (value != 0) return true;
  status = place;
  return false;
}

// The kind options of [COPY] and [RENAME] (argument 3): 1 file (also when it is left out),
// 2 directory, 3 workspace, 4 drives, 5 QIRO table.
bool copy_kind(Fstr option, int32_t count, int32_t& kind, int32_t& status) {
  // Entries are 10 characters wide and blank-padded, and the position is the code, so the order
  // must match the switch cases in FUNCOP and FUNREN.
  static const char kKinds[] = "-FILE     -DIRECTORY-WORKSPACE-DRIVES   -QIRO     ";
  return optional_option(option, 3, count, kKinds, 10, 5, 1, kind, status);
}

bool exists_file(std::string_view name) {
  int32_t st = 0;
  AEXIST(Fstr(name), st);
  return st == 0;
}

bool exists_dir(std::string_view name) {
  int32_t st = 0;
  DEXIST(Fstr(name), st);
  return st == 0;
}

// Outcomes go back as the function's text, while a bad option goes back in `status` from
// copy_kind: "0" is done, "101" the operation failed, "102" the target already exists.
void put_code(const char* code, Fstr result, int32_t& length, int32_t& status) { put_result(code, result, length, status); }

// A scratch file's name, or empty when none could be made.
std::string scratch_file() {
  Ftext<256> name;
  int32_t st = 0;
  SCRNAM(name, st);
  return st == 0 ? name.str() : std::string();
}

void delete_file(const std::string& name) {
  if (name.empty()) return;
  int32_t st = 0;
  ADELET(Fstr(name), st);
}

// Writes one line into a file made by SCRNAM; false when it cannot be written.
bool write_line(const std::string& file, std::string_view line) {
  const UnitHandle unit = UnitHandle::take();
  if (!unit) return false;
  int32_t st = 0;
  MOPEN(unit.get(), Fstr(file), 3, st);
  // The write is tried only on an opened file, and `st` then carries whichever step failed. The
  // handle's scope ends with the function, before FUNTSK starts the program that gets the file.
  if (st == 0) MWRITA(unit.get(), Fstr(line), static_cast<int32_t>(line.size()), st);
  return st == 0;
}

}  // namespace

void FUNDIR(Fstr file, Fstr result, int32_t& length, int32_t& status) {
  Ftext<kPath> dir;
  EDIR(file, dir);
  if (dir.f().blank()) ECWD(dir);
  put_result(dir.trim(), result, length, status);
}

void FUNENT(Fstr file, Fstr option1, Fstr option2, const int32_t& count, Fstr result, int32_t& length,
            int32_t& status) {
  // Codes 1 to 3 choose the part of the name, 4 and 5 the kind of name. is_part relies on this
  // split, so a word added to the list must keep the two groups apart.
  static const char kOptions[] = "-EXT    -NOEXT  -EXTONLY-FILE   -QIRO   ";
  int32_t part = 1, kind = 4;
  int32_t o1 = 0, o2 = 0;
  if (count >= 2) {
    o1 = option_of(option1, kOptions, 8, 5);
    if (o1 == 0) {
      status = 2;
      return;
    }
  }
  if (count >= 3) {
    o2 = option_of(option2, kOptions, 8, 5);
    if (o2 == 0) {
      status = 3;
      return;
    }
  }
  auto is_part = [](int32_t o) { return o >= 1 && o <= 3; };
  if (count == 2) {
    if (is_part(o1)) part = o1;
    else kind = o1;
  } else if (count >= 3) {
    // Two options must come from different groups, in either order. `-NOEXT -QIRO` gives o1 = 2
    // and o2 = 5, so part 2 and kind 5; `-EXT -NOEXT` are both parts and end with status 3.
    if (is_part(o1) == is_part(o2)) {
      status = 3;
      return;
    }
    part = is_part(o1) ? o1 : o2;
    kind = is_part(o1) ? o2 : o1;
  }
  Ftext<kPath> name(file.trim());
  if (kind == 5) {
    Ftext<kPath> dir;
    Ftext<8> word;
    Ftext<32> table;
    INFPTH(file, dir, word, table);
    name.f().set(table.trim());
  }
  Ftext<kPath> out;
  if (part == 1) {
    EFILE(name, out);
  } else if (part == 2) {
    ENAME(name, out);
  } else {
    EEXTSN(name, out);
    std::string_view e = out.trim();
    if (!e.empty() && e.front() == '.') e.remove_prefix(1);
    // `e` views the characters of `out` itself, so they are copied before `set` writes over them.
    out.f().set(std::string(e));
  }
  put_part(out.trim(), result, length, status);
}

void FUNPTH(Fstr file, Fstr option, const int32_t& count, Fstr result, int32_t& length, int32_t& status) {
  status = 1;
  int32_t kind = 1;
  if (!optional_option(option, 2, count, "-FILE-QIRO", 5, 2, 1, kind, status)) return;
  Ftext<kPath> full;
  if (kind == 1) {
    // Paths keep their case: the file system tells names apart by it.
    ANAME(file, full, -17);
  } else {
    Ftext<kPath> dir;
    Ftext<8> word;
    Ftext<32> table;
    INFPTH(file, dir, word, table);
    INFFUL(dir, word, table, full);
  }
  put_result(full.trim(), result, length, status);
}

void FUNJOIN(Fstr object1, Fstr object2, Fstr option, const int32_t& count, Fstr result, int32_t& length,
             int32_t& status) {
  int32_t mode = 1;
  if (!optional_option(option, 3, count, "-FILE-EXT -SUB ", 5, 3, 1, mode, status)) return;
  Ftext<kPath> joined;
  int32_t st = 0;
  if (mode == 2) {
    EEXTND(object1, object2, joined, st);
  } else {
    // A subdirectory joins its directory as a file name does.
    EJOIN(object1, object2, joined, st);
  }
  std::string_view t = joined.trim();
  if (t.empty()) t = " ";
  // `length` comes in as the room the caller has and goes out as the length written. With `length`
  // 80 and a 128-character field, a join of 100 characters is cut to 80 and `length` becomes 80.
  const int32_t capacity = std::min(length, result.len());
  t = t.substr(0, static_cast<size_t>(std::max(capacity, 0)));
  result.sub(0, capacity).set(t);
  length = static_cast<int32_t>(t.size());
  status = 0;
}

// For files, directories and workspaces the target is probed first, and an existing one is
// answered with "102" without copying. For a QIRO table CPYINF itself reports it, with status -2.
void FUNCOP(Fstr from, Fstr to, Fstr option, const int32_t& count, Fstr result, int32_t& length, int32_t& status) {
  int32_t kind = 1;
  if (!copy_kind(option, count, kind, status)) return;
  int32_t st = 0;
  switch (kind) {
    case 1:
      // A file may not take the name of a directory, nor a directory that of a file, so both
      // probes are made in both cases.
      if (exists_file(to.trim()) || exists_dir(to.trim())) return put_code("102", result, length, status);
      ACOPY(from, to, st);
      break;
    case 2:
      if (exists_dir(to.trim()) || exists_file(to.trim())) return put_code("102", result, length, status);
      DDCOPY(from, to, st);
      break;
    case 3: {
      int32_t flags = 0;
      WRKEXI(to, flags);
      if (flags & 1) return put_code("102", result, length, status);
      WRKCPY(from, to, st);
      break;
    }
    case 4: break;
    default:
      CPYINF(from, to, st);
      if (st == -2) return put_code("102", result, length, status);
  }
  put_code(st == 0 ? "0" : "101", result, length, status);
}

// No target is probed here: an existing one is left to the rename routines, and a non-zero status
// from them becomes "101".
void FUNREN(Fstr from, Fstr to, Fstr option, const int32_t& count, Fstr result, int32_t& length, int32_t& status) {
  int32_t kind = 1;
  if (!copy_kind(option, count, kind, status)) return;
  int32_t st = 0;
  switch (kind) {
    case 1: ARENAM(from, to, st); break;
    case 2: DRENAM(from, to, st); break;
    case 3: WRKRNM(from, to, st); break;
    case 4: break;
    default: {
      Ftext<kPath> dir;
      Ftext<8> word;
      Ftext<32> old_table, new_table;
      INFPTH(from, dir, word, old_table);
      INFPTH(to, dir, word, new_table);
      INFRNF(old_table, new_table, dir, word, st);
    }
  }
  put_code(st == 0 ? "0" : "101", result, length, status);
}

void FUNSCR(char* arguments, const int32_t& width, const int32_t& count, Fstr result, int32_t& length,
            int32_t& status) {
  // The code is the position in the list: 1 to 3 are kinds, 4 and 5 take the next argument as
  // their value, 6 stands alone.
  static const char kOptions[] = "-FILE     -DIRECTORY-QIRO     -SUFFIX   -PREFIX   -FULL     ";
  std::string prefix = "xx", suffix;
  int32_t kind = 1;
  bool full = false;
  auto arg = [&](int32_t i) { return Fstr(arguments + static_cast<size_t>(i) * static_cast<size_t>(width), width); };
  for (int32_t i = 0; i < count; ++i) {
    Fstr a = arg(i);
    CHRCAS(a);
    const int32_t o = option_of(a, kOptions, 10, 6);
    if (o == 0) {
      status = i + 1;
      return;
    }
    if (o == 6) {
      full = true;
    } else if (o == 4 || o == 5) {
      if (i + 1 >= count) {
        status = -2;
        return;
      }
      // The value is consumed without an option lookup, so `-PREFIX -FULL` makes "-FULL" the
      // prefix.
      const std::string_view v = arg(++i).trim();
      if (o == 5) prefix = std::string(v.substr(0, 128));
      else suffix = std::string(v.substr(0, 16));
    } else {
      kind = o;
    }
  }
  // Names are made in lower case; a directory in the prefix keeps its case.
  std::string dir, stem;
  Ftext<kPath> qdir;
  Ftext<8> word;
  if (kind == 3) {
    Ftext<32> table;
    INFPTH(Fstr(prefix), qdir, word, table);
    stem = table.str();
  } else {
    // With prefix "Work/Ab" and suffix ".TMP", `dir` is "Work/", the stem becomes "ab" and the
    // first entry tried is "ab00000.tmp".
    const size_t slash = prefix.rfind('/');
    if (slash != std::string::npos) {
      dir = prefix.substr(0, slash + 1);
      stem = prefix.substr(slash + 1);
    } else {
      stem = prefix;
    }
  }
  stem = lower_case(stem);
  const std::string tail = lower_case(suffix);
  char digits[8];
  // The first number whose name is free wins. Names are probed and not created here, so a second
  // call before the caller makes the file can answer the same name.
  for (int32_t n = 0; n <= 99999; ++n) {
    std::snprintf(digits, sizeof digits, "%05d", n);
    const std::string entry = stem + digits + tail;
    std::string answer;
    if (kind == 3) {
      // The number is padded to five digits, so the length is the same for each n and a later one
      // could not fit either: a stem of 28 characters without a suffix gives 33 and ends with
      // status 98.
      if (entry.size() > 32) break;
      int32_t exists = 0;
      INFEXF(Fstr(entry), qdir, word, exists);
      if (exists != 0 && exists != -1) continue;
      if (full) {
        Ftext<kPath> name;
        INFFUL(qdir, word, Fstr(entry), name);
        answer = name.str();
      } else {
        Ftext<32> upper(entry);
        CHRFCS(upper);
        answer = upper.str();
      }
    } else {
      Ftext<kPath> path;
      ANAME(Fstr(dir + entry), path, kind == 1 ? -17 : 0);
      if (path.f().blank()) break;
      if (exists_file(path.trim()) || exists_dir(path.trim())) continue;
      // Without -FULL the directory of the prefix is left out of the answer: "Work/Ab" gives
      // "ab00000".
      answer = full ? path.str() : entry;
    }
    put_result(answer, result, length, status);
    return;
  }
  // Reached when the 100000 numbers are used up or when a `break` above gave up the search.
  status = 98;
}

namespace {

// After a run: true, with the message, when the program could not be started at all.
bool not_started(std::string_view program) {
  if (SCSTRT() == 0) return false;
  queue_value(program);
  QEXMSG(2, Fstr("Unable to start %1%"));
  return true;
}

}  // namespace

// The argument text is handed to the program in a scratch file and its answer is read back from a
// file. `status` ends 0 only when a line was read; 2 means that the program was not found and 1
// that a later step failed.
void FUNTSK(Fstr program, Fstr arguments, Fstr result, int32_t& length, int32_t& status) {
  const int32_t capacity = std::min(length, result.len());
  Ftext<kPath> path;
  ANAME(program, path, -17);
  if (!exists_file(path.trim())) {
    SRCADX(path, 3);
    if (!exists_file(path.trim())) {
      status = 2;
      return;
    }
  }
  Ftext<1024> text(arguments.trim());
  int32_t n = 0;
  TRBLNK(text, n);
  std::string_view args(text.c, static_cast<size_t>(n));
  const size_t blank = args.find(' ');
  // `file abc` is the file form with "abc" as the text; a lone `file` has no blank and is passed
  // on as an ordinary argument.
  const bool file_form = blank != std::string_view::npos && lower_case(std::string(args.substr(0, blank))) == "file";
  if (file_form) args.remove_prefix(blank + 1);
  status = 1;
  const std::string argfile = scratch_file();
  if (argfile.empty()) return;
  if (!write_line(argfile, args)) {
    delete_file(argfile);
    return;
  }
  // In the file form the answer is read from the argument file, so one scratch file serves both
  // ways.
  std::string answer = argfile;
  if (file_form) {
    TSKEXE(path, Fstr(argfile), Fstr(""));
    if (SCSTAT() == 1) {
      not_started(path.trim());
      delete_file(argfile);
      length = 0;
      return;
    }
  } else {
    answer = scratch_file();
    if (answer.empty()) {
      delete_file(argfile);
      return;
    }
    TSKEXE(path, Fstr(argfile), Fstr(answer));
    if (not_started(path.trim())) {
      delete_file(argfile);
      delete_file(answer);
      return;
    }
  }
  if (const UnitHandle unit = UnitHandle::take()) {
    int32_t st = 0;
    MOPEN(unit.get(), Fstr(answer), 1, st);
    if (st == 0) {
      // The record is read straight into the caller's field, limited to `capacity`; trailing
      // blanks are left out of `length`.
      Fstr line = result.sub(0, capacity);
      int32_t got = 0;
      MREADA(unit.get(), line, got, st);
      if (st == 0) {
        length = line.sub(0, got).lenchr();
        status = 0;
      }
    }
  }
  delete_file(argfile);
  if (!file_form) delete_file(answer);
}

}  // namespace qex
