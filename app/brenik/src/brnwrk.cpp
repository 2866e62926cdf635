// BRENIK worker: header, outputs and their code tables, the sort, the finish and the counts.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "afile/afile.h"
#include "brenik/brenik.h"
#include "brenik/brnsrt.h"
#include "mobase/chr.h"
#include "mobase/exit.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/srt.h"
#include "mofeat/cover.h"
#include "mofeat/qiro.h"
#include "mobase/wsnames.h"

namespace {

// Kind of ANAME that locates a template table by its name.
constexpr int32_t kNameTemplate = -7;
// Records the sort holds in memory.
constexpr int32_t kSortMemory = 256;


void brn_supply(int32_t* rec, int32_t& end) { BRNRDE(brncmn.unit, rec, end); }
void brn_output(const int32_t* rec) { BRNWRT(brncmn.unit, rec); }

// Why the ETAK file cannot be opened: the cause the error message shows.
void etak_cause(Fstr etak) {
  const std::string name(etak.trim());
  int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const std::string why = fd < 0 ? name + ": " + std::strerror(errno) : name + " is not a file";
  if (fd >= 0) ::close(fd);
  mescauseC(why.c_str());
}

// Ends the command "ERROR" after a failure that was reported already.
[[noreturn]] void end_error() {
  int32_t kind = 2;
  AEXEND(kind);
  int32_t value = 0;
  EXIT(value);
}

void close_etak() {
  if (brncmn.unit > 0) ACLOSE(brncmn.unit);
  brncmn.unit = 0;
}

void erase_table(int32_t& handle, BrnTableName& n) {
  if (handle == 0) return;
  int32_t st = 0;
  INFERS(n.table, n.dir, n.word, st);
  INFCLS(handle);
  handle = 0;
}

// A QIRO directory that this run made and that holds nothing goes again.
void remove_made_dir(const BrnTableName& n) {
  if (!n.dir_existed && !n.dir.trim().empty()) ::rmdir(n.dir.str().c_str());
}

// Removes everything this run made: the tables, the coverages (being built or complete).
void discard_outputs() {
  BrnBlock& b = brncmn;
  int32_t st = 0;
  COVCLS();
  erase_table(b.acode, b.acode_name);
  erase_table(b.pcode, b.pcode_name);
  CDELET(Fstr(b.cover), st);
  if (b.lm_created) CDELET(Fstr(b.lmcover), st);
  remove_made_dir(b.acode_name);
  remove_made_dir(b.pcode_name);
}

// A failure while the outputs are being prepared: close, discard, report, end "ERROR".
[[noreturn]] void fail_setup(const char* tmpl) {
  close_etak();
  discard_outputs();
  ERROR(Fstr(tmpl), -1);
  end_error();
}

// Defines a code table in the QIRO directory of `cover` ("<cover>.<suffix>") with the items
// of the template and, first, the coverage's identifier item. False when the template
// cannot be opened (or does not describe 256 characters) or the table cannot be defined.
bool define_code_table(Fstr cover, const char* tmpl_name, const char* suffix, int32_t& handle,
                       BrnTableName& name, bool& tmpl_failed) {
  handle = 0;
  Ftext<128> path, tdir;
  Ftext<8> tword;
  Ftext<32> ttable;
  ANAME(Fstr(tmpl_name), path, kNameTemplate);
  INFPTH(path, tdir, tword, ttable);
  int32_t tmpl = 0, nrec = 0, reclen = 0, st = 0;
  VIVIRU(ttable, tdir, tword, 1, tmpl, nrec, reclen, st);
  if (st != 0 || reclen != kEtakLine) {
    if (st == 0) INFCLS(tmpl);
    tmpl_failed = true;
    return false;
  }
  tmpl_failed = false;
  Ftext<32> prefix;
  INFARC(cover, name.dir, name.word, prefix);
  int32_t there = 0;
  DEXIST(name.dir, there);
  name.dir_existed = there == 0;
  std::string table = prefix.str() + suffix;
  if (prefix.trim().empty() || table.size() > 32) {
    INFCLS(tmpl);
    return false;
  }
  name.table.f().set(table);
  INFDEF(name.table, name.dir, name.word, tmpl, handle, st);
  INFCLS(tmpl);
  if (st != 0) {
    handle = 0;
    return false;
  }
  // The identifier item goes in front: binary integer, 4 bytes, output width 5.
  static const int32_t kIdDef[11] = {5, 4, 5, -1, 4, 0, -1, -1, -1, -1, 0};
  Ftext<16> id;
  FATITM(cover, 2, id);
  INFADI(handle, id, Fstr(""), Fstr("$RECNO"), kIdDef, mofeat::kAddFirst, st);
  int32_t length = 0;
  INFINF(handle, 2, length);
  return st == 0 && length == 4 + kEtakLine;
}

// The counts of the run; records of outputs that a failure discarded were not written, and
// are not counted as written.
void report_counts(bool kept = true) {
  const BrnBlock& b = brncmn;
  MESINT(b.nread);
  INFORM("%1%  ETAK records were read", -1);
  if (!kept) return;
  MESINT(b.narcs);
  INFORM("%1%  ARC records were written", -1);
  MESINT(b.nacode);
  INFORM("%1%  ACODE records were written", -1);
  if (b.landmarks || b.lm_created) {
    MESINT(b.nland);
    INFORM("%1% Landmark PCODE records were written", -1);
  }
}

}  // namespace

void BRNWRK(Fstr etak, Fstr cover, Fstr landmark) {
  brn_reset();
  BrnBlock& b = brncmn;
  Fstr(b.cover).set(cover.trim());
  Fstr(b.lmcover).set(landmark.trim());

  int32_t st = 0;
  AOPEN(b.unit, etak, st);
  if (st != 0) {
    b.unit = 0;
    etak_cause(etak);
    ERROR("Cannot open ETAK file", -1);
    end_error();
  }

  // The header: its column 9 selects the layout.
  Ftext<kEtakLine> header;
  int32_t len = 0;
  MREADA(b.unit, header, len, st);
  if (st != 0 || !etak_text(header.c, len) || etak_data_like(header.c, len)) {
    close_etak();
    NONFTL(st == 0 && etak_text(header.c, len) ? "The first ETAK record is not a header record"
                                                 : " Error reading first ETAK record",
           -1);
    report_counts();
    end_error();
  }
  b.nread = 1;
  b.layout = etak_layout(header.c[8]);
  const bool want_landmarks = !landmark.blank() && !b.layout.old;

  COVCRE(cover, mofeat::kCovNew, st);
  if (st != 0) {
    close_etak();
    wsn_give_cause(cover.str(), "coverage", true);
    MESCHR(cover, LENCHR(cover), -1);
    ERROR("Cannot create coverage %1%", -1);
    end_error();
  }
  // A landmark coverage that exists already (the line coverage being built included) cannot
  // be made: that stops the landmarks only, and it is found before any table is defined, so
  // that no table of an existing coverage is touched.
  bool landmarks = want_landmarks;
  if (landmarks) {
    int32_t type = 0;
    CTYPE(landmark, type);
    if (type != 0) {
      landmarks = false;
      brn_no_landmarks(landmark, "exists already");
    }
  }

  bool tmpl_failed = false;
  if (!define_code_table(cover, b.layout.old ? "ETAKOLD.DEF" : "ETAKDIME.DEF", ".acode", b.acode, b.acode_name,
                         tmpl_failed))
    fail_setup(tmpl_failed ? "ERROR Cannot open template for ACODE" : "ERROR Cannot open ACODE");
  if (landmarks) {
    if (!define_code_table(landmark, "ETAKLANDMARK.DEF", ".pcode", b.pcode, b.pcode_name, tmpl_failed))
      fail_setup(tmpl_failed ? "ERROR Cannot open template for PCODE" : "ERROR Cannot open PCODE");
    b.landmarks = true;
  }

  INFORM("/&Reading ETAK records...", -1);
  const int32_t reclen = kEtakWords, memory = kSortMemory;
  SRTFIL(brn_supply, BRNCMP, brn_output, reclen, memory, st);
  if (st != 0) {
    NONFTL("Unable to sort the ETAK records", -1);
    b.failed = true;
  }
  close_etak();

  // A file that gives no arc and no landmark holds no records to import, like one of only a
  // header.
  if (!b.failed && b.narcs == 0 && b.nland == 0 && b.nread > 1) {
    NONFTL("The ETAK file holds no D records", -1);
    b.failed = true;
  }
  if (!b.failed) {
    if (b.landmarks && b.nland > 0) {
      COVCLS();
      INFCLS(b.pcode);
      b.pcode = 0;
      EXTCOV(Fstr(b.lmcover), mofeat::kExtBndTic, st);
      if (st != 0) {
        NONFTL("Cannot create landmark coverage", -1);
        b.lm_failed = true;
      }
    } else {
      // Landmarks asked for but none came (or their coverage could not be made): no PCODE.
      erase_table(b.pcode, b.pcode_name);
      if (!b.line_done) {
        COVCLS();
        INFCLS(b.acode);
        b.acode = 0;
        EXTCOV(cover, mofeat::kExtBndTic, st);
        if (st != 0) {
          MESCHR(cover, LENCHR(cover), -1);
          NONFTL("Cannot create coverage %1%", -1);
          b.failed = true;
        }
      }
    }
  }
  report_counts(!b.failed);
  if (b.failed) {
    discard_outputs();
    end_error();
  }
  if (b.lm_failed) end_error();
}

void brn_no_landmarks(Fstr landmark, const char* why) {
  WARN("Cannot create landmark coverage", -1);
  MESCHR(landmark, LENCHR(landmark), -1);
  MESCHR(Fstr(why), static_cast<int32_t>(std::strlen(why)), -1);
  WARN("Coverage %1% %2%: no landmarks are written.", -1);
}
