// Projection definitions read from text and files through the parser, and written as
// definition files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lintrp/lin.h"
#include "lintrp/lnt.h"
#include "lintrp/voc.h"
#include "mobase/fault.h"
#include "mobase/intr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/scr.h"
#include "mobase/unit.h"
#include "mobase/slots.h"
#include "projectsys/prjfile.h"
#include "projectsys/prjprs.h"

namespace {

constexpr size_t kMaxDefinition = 1 << 20;  // bytes of a projection file read

// The lines a parse of a text reads, served through the line slots.
struct TextSource {
  std::vector<std::string> lines;
  // Index of the line served next; when it equals lines.size() the text is used up.
  size_t next = 0;
};
// The slot routine gets no argument for its text, so the text is reached through this pointer. It
// is null outside a parse, and prj_parse_text puts the outer value back, which lets parses nest.
TextSource* source = nullptr;

// A text that has run out reads as a QUIT line with endflag 1, and does so again at each further
// call. A null source behaves the same way.
void serve(Fstr line, int32_t& endflag) {
  if (!source || source->next >= source->lines.size()) {
    line.set("QUIT");
    endflag = 1;
    return;
  }
  line.set(source->lines[source->next++]);
  endflag = 0;
}

// Everything a parse changes outside its fields, put back when it ends.
struct Saved {
  // The member initialisers take the copies, so a Saved must be constructed before the first
  // change to this state. The command number and the prompt are fetched by calls in the
  // constructor instead.
  LineState line = lntcmn;
  TokenState token = prscmn;
  TextTokenState text = dntcmn;
  CommandFileBlock commands = filtrp;
  VocabularySelection vocabulary = voccmn;
  ProjectionCommon common = prjcmn;
  SlotRoutine slot16 = BASE_Slot(16), slot77 = BASE_Slot(77);
  int32_t command1 = 0;
  Ftext<128> prompt;
  Saved() {
    PRJGC1(command1);
    const int32_t code = 5003;
    QEXCHS(code, prompt);
  }
  // The prompt goes back through prj_prompt, which sets the interpreter's prompt and the label
  // that the parameter routines fall back on.
  ~Saved() {
    lntcmn = line;
    prscmn = token;
    dntcmn = text;
    filtrp = commands;
    voccmn = vocabulary;
    prjcmn = common;
    CALL_SetCall(BASE_Call(16, slot16));
    CALL_SetCall(BASE_Call(77, slot77));
    PRJSC1(command1);
    prj_prompt(prompt);
  }
};

// Without a precision, to_chars gives the shortest digits that read back as the same double, so
// 0.1 stays 0.1, and it ignores the locale. Such a text is far shorter than 64 characters.
std::string number(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// An unknown code gives an empty string, even where PRJKWD has put an error word into the text.
std::string keyword(int32_t code, int32_t table) {
  Ftext<32> t;
  int32_t st = 0;
  PRJKWD(code, t, table, st);
  return st == 0 ? t.str() : std::string();
}

// The keyword lines of a definition.
std::string keyword_lines(const ProjectionDefinition& d) {
  std::string out;
  auto line = [&](const std::string& l) { out += l + "\n"; };
  const std::string projection = keyword(d.projection, kPrjProjection);
  if (!projection.empty()) line("PROJECTION " + projection);
  if ((d.projection == 1 || d.projection == 2) && d.zone != 0) {
    // The 10000 added to a FIPS zone is taken off again: 10401 is written as FIPSZONE 401.
    if (d.projection == 2 && d.zone > 10000) line("FIPSZONE " + std::to_string(d.zone - 10000));
    else line("ZONE " + std::to_string(d.zone));
  }
  if (d.units == 7) line("UNITS " + number(d.units_factor));
  else if (d.units != 2) line("UNITS " + keyword(d.units, kPrjUnits));
  if (d.zunits == 7) line("ZUNITS " + number(d.zunits_factor));
  else if (d.zunits == 1 || d.zunits == 2) line("ZUNITS " + keyword(d.zunits, kPrjZunits));
  else if (d.zunits == 9) line("ZUNITS '" + std::string(d.zunits_name.trim()) + "'");
  // Codes 11 and 12 share the keywords of 1 and 2 and add CNT. A code not listed here writes no
  // DATUM line.
  switch (d.datum) {
    case 1: line("DATUM NAD27"); break;
    case 2: line("DATUM NAD83"); break;
    case 11: line("DATUM NAD27 CNT"); break;
    case 12: line("DATUM NAD83 CNT"); break;
    case 3: line("DATUM HPGN"); break;
    case 4: line("DATUM OLD_HAWAIIAN"); break;
    case 5: line("DATUM ALASKAN_ISLANDS"); break;
    case -10: line("DATUM NONE"); break;
    case -8888: line("DATUM '" + std::string(d.datum_name.trim()) + "'"); break;
    case -9999: {
      std::string l = "DATUM USER_DEFINED";
      for (double s : d.shifts) l += " " + number(s);
      line(l);
      break;
    }
    default: break;
  }
  // A spheroid is written for a negative code alone; PRJKWD looks up the absolute value, so -8
  // gives SPHEROID GRS1980.
  if (d.spheroid < 0) line("SPHEROID " + keyword(d.spheroid, kPrjSpheroid));
  if (d.xshift != 0) line("XSHIFT " + number(d.xshift));
  if (d.yshift != 0) line("YSHIFT " + number(d.yshift));
  if (d.quadrant >= 2 && d.quadrant <= 4) line("QUADRANT " + keyword(d.quadrant, kPrjQuadrant));
  if (d.flip == 1) line("FLIP YES");
  if (d.densify_flag == 1) line("DENSIFY " + number(d.densify));
  if (d.generalize_flag == 1) line("GENERALIZE " + number(d.generalize));
  if (!d.format.trim().empty()) line("FORMAT '" + std::string(d.format.trim()) + "'");
  // Numeric axes travel on the PARAMETERS line itself; without them the bare word still has to
  // open the section.
  if (d.p[0] > 0) line("PARAMETERS " + number(d.p[0]) + " " + number(d.p[1]));
  else line("PARAMETERS");
  return out;
}

}  // namespace

// Runs the command parser over a text: the state is saved, line slots 16 and 77 are pointed at
// serve, the parser blocks are reset and PRJPRS fills d. What the parser leaves in prjcmn is
// copied to d before the saved state returns.
void prj_parse_text(const std::string& text, ProjectionDefinition& d, int32_t& status) {
  TextSource lines;
  // As common editors save them: a leading byte-order mark is no part of the text, and a tab
  // separates words as a blank does.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream in(text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? text.substr(kByteOrderMark.size())
                                                                                     : text);
  for (std::string l; std::getline(in, l);) {
    std::replace(l.begin(), l.end(), '\t', ' ');
    lines.lines.push_back(l);
  }
  // Declared after lines, so it is destroyed first: the slots are back to their old routines
  // before the text they served goes away.
  Saved saved;
  TextSource* outer = source;
  source = &lines;
  CALL_SetCall(BASE_Call(16, slot_routine<RDLINE_fn>(&serve)));
  CALL_SetCall(BASE_Call(77, slot_routine<RDLINE_fn>(&serve)));
  filtrp = CommandFileBlock();
  lntcmn = LineState();
  prscmn = TokenState();
  // The datum block goes to side 1, where it is read back below.
  PRJSC1(1);
  const int32_t mode = 1;
  PRJPRS(d.flip, d.xshift, d.yshift, d.quadrant, d.projection, d.zone, d.units, d.units_factor, d.zunits,
         d.zunits_factor, d.zunits_name, d.spheroid, d.p, d.format, d.densify_flag, d.densify, d.generalize_flag,
         d.generalize, mode, d.datum, status);
  // These fields do not come through PRJPRS's arguments. They must be copied here, since the end
  // of the function puts the caller's prjcmn back.
  d.datum_name.f().set(Fstr(prjcmn.datum_name, 16).trim());
  d.axes[0] = prjcmn.axes[0][0];
  d.axes[1] = prjcmn.axes[0][1];
  for (int i = 0; i < 7; ++i) d.shifts[i] = prjcmn.shifts[0][i];
  source = outer;
}

// On failure the text is emptied, a message names the path and the reason, and the result is
// false.
bool prj_read_text(const std::string& path, std::string& text) {
  // Opened without waiting (a FIFO has no writer to wait for) and checked to be a regular
  // file of at most 1 MB before a byte is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  std::string why;
  // An empty why means success from here on. The size limit is inclusive: 1048576 bytes pass, one
  // more is refused.
  if (fd < 0 || ::fstat(fd, &st) != 0) why = std::strerror(errno);
  else if (S_ISDIR(st.st_mode)) why = "it is a directory";
  else if (!S_ISREG(st.st_mode)) why = "it is not a regular file";
  else if (static_cast<uint64_t>(st.st_size) > kMaxDefinition) why = "it is larger than 1 MB";
  if (why.empty()) {
    // The size seen by fstat bounds the read, so a file that grows meanwhile cannot exceed the
    // limit. If it shrinks, read returns 0 and the resize below drops the unfilled tail.
    text.assign(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
      ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) why = std::strerror(errno);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  // Reached with an open descriptor after a refusal too, for example for a directory, so one close
  // serves all the paths.
  if (fd >= 0) ::close(fd);
  if (!why.empty()) {
    text.clear();
    MESCHR(Fstr(path), 0, 0);
    MESCHR(Fstr(why), 0, 0);
    NONFTL("Cannot read the projection file %1%: %2%", -1);
    return false;
  }
  return true;
}

// When the file cannot be read, status is -1 and d is left untouched; otherwise the status is the
// parser's.
void prj_parse_file(const std::string& path, ProjectionDefinition& d, int32_t& status) {
  std::string text;
  if (!prj_read_text(path, text)) {
    status = -1;
    return;
  }
  prj_parse_text(text, d, status);
}

// Writes a hidden temporary file and renames it over the target, so a failure part way leaves the
// old file whole. It sits in the target's directory because rename cannot cross file systems:
// /a/x.prj goes through /a/.x.prj.XXXXXX.
bool prj_write_text(const std::string& path, const std::string& text) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "/." + base + ".XXXXXX";
  // Its writes are not points where an interrupt ends the command (the hidden file would stay);
  // an immediate end removes it.
  BASE_DeferInterrupts(1);
  // mkstemp replaces the X's in place, so from here on temp holds the real name.
  int fd = ::mkstemp(temp.data());
  bool ok = fd >= 0;
  int e = ok ? 0 : errno;
  if (ok) {
    BASE_TempAdd(temp);
    // umask can be read only by setting it, hence the second call. mkstemp creates the file for
    // its owner alone; fchmod gives it the mode of an ordinary new file, 0644 under a mask of 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(fd, 0666 & ~mask) == 0;
    for (size_t done = 0; ok && done < text.size();) {
      ssize_t n = fault_write(fd, text.data() + done, text.size() - done);
      // A write may take just part of the text, so the loop goes on from done. A result of 0
      // counts as failure, as it would otherwise loop without progress.
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    ok = ok && fault_fsync(fd) == 0;
    // Taken at once, because the close and unlink below may change errno.
    if (!ok) e = errno;
    // close runs whatever happened before, but its error counts only when no earlier one is being
    // kept.
    if (::close(fd) != 0 && ok) {
      ok = false;
      e = errno;
    }
    if (ok && fault_rename(temp.c_str(), path.c_str()) != 0) {
      ok = false;
      e = errno;
    }
    if (!ok) ::unlink(temp.c_str());
    BASE_TempDrop(temp);
  }
  BASE_DeferInterrupts(-1);
  if (!ok) {
    MESCHR(Fstr(path), 0, 0);
    // EIO stands in when a step failed without setting errno, such as a write that returned 0.
    MESCHR(Fstr(std::strerror(e != 0 ? e : EIO)), 0, 0);
    NONFTL("Cannot write the projection file %1%: %2%", -1);
  }
  return ok;
}

void prj_definition_text(const ProjectionDefinition& d, std::string& text, int32_t& status) {
  // Failure is assumed until the parameter lines have been read back. On a failure text may
  // already hold the keyword lines, so callers must test status before using it.
  status = -1;
  text = keyword_lines(d);
  // The parameter lines go through a scratch file, as PRJPAR writes definition lines to a unit.
  PathText scratch;
  int32_t st = 0;
  SCRNAM(scratch, st);
  if (st != 0) return;
  const std::string name(scratch.trim());
  if (UnitHandle unit = UnitHandle::take()) {
    const int32_t create = 3;
    MOPEN(unit.get(), scratch, create, st);
    if (st == 0) {
      int32_t projection = d.projection;
      double p[kPrjParameters];
      // PRJPAR works on copies, so nothing it changes can reach the const definition.
      for (int i = 0; i < kPrjParameters; ++i) p[i] = d.p[i];
      const int32_t definition = 3;
      PRJPAR(projection, p, d.zone, definition, unit.get(), st);
      // Closed before the stream below opens the file, so that the records are complete when they
      // are read back.
      MCLOSE(unit.get());
      std::string lines;
      std::ifstream in(name, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      if (st == 0 && in) {
        text += s.str();
        status = 0;
      }
    }
  }
  ::unlink(name.c_str());
  BASE_TempDrop(name);
}

// The whole text is built before the target is touched, so a failure in the parameter lines leaves
// an existing file as it was.
void prj_write_definition(const ProjectionDefinition& d, const std::string& path, int32_t& status) {
  std::string text;
  prj_definition_text(d, text, status);
  if (status != 0) {
    MESCHR(Fstr(path), 0, 0);
    NONFTL("Cannot write the parameter lines of the projection file %1%.", -1);
    return;
  }
  status = prj_write_text(path, text) ? 0 : -1;
}
