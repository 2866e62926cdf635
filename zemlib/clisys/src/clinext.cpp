// Reading a command line against the usage lines of its command; the accessors of the values.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "clisys/clisys.h"
#include "clisys/usg.h"
#include "lintrp/prs.h"
#include "mobase/mes.h"
#include "mobase/mvmem.h"
#include "mobase/qexports.h"
#include "mobase/tok.h"
#include "tokens.h"
#include "values.h"

namespace {

// Reads a command line, finds its command and turns its tokens into typed argument values. CLINEXT
// splits the line, looks the first token up through USGFND, then compiles each usage line with
// CLIUSG and tries it with CLIALL until one fits; if none does, it shows the usage with the
// messages of the try that got furthest. The values live in the multi-value store of clicmn, and
// the accessors fetch them by argument number through entry(), checking the kind tag. CLIGET does
// both steps at once, and the next CLINEXT or clifre drops the values.
constexpr int32_t kLineTokens = 100;

// The -1 makes a second call harmless, and the count of 0 makes entry() refuse argument numbers
// that belonged to the deleted store.
void delete_store() {
  if (clicmn.store >= 0) MVDEL(clicmn.store);
  clicmn.store = -1;
  clicmn.count = 0;
}

// Splits the last command line into its tokens; false when that fails or gives none.
bool split_line() {
  CommandLineBlock& C = clicmn;
  clitoken::Tokens t = clitoken::split(Fstr(C.last, 1024), kLineTokens);
  C.token_start = t.starts;
  C.token_length.clear();
  for (const std::string& w : t.words) C.token_length.push_back(static_cast<int32_t>(w.size()));
  return t.status == 0 && !t.words.empty();
}

// One lookup's result. The usage lines lie one after another in a blank buffer of 10 times 600
// characters, so line(2) begins at offset 1200.
struct FoundCommand {
  char name[16];
  std::vector<char> lines = std::vector<char>(static_cast<size_t>(kUsageLines) * kUsageWidth, ' ');
  int32_t code = 0, count = 0;
  Fstr line(int32_t k) { return Fstr(lines.data() + static_cast<size_t>(k) * kUsageWidth, kUsageWidth); }
};

int32_t find(Fstr typed, FoundCommand& f) {
  int32_t st = 0;
  // The text handed over spans just the first line, but its length is the step from one line to
  // the next, and USGFND fills the lines behind it as well.
  USGFND(typed, Fstr(f.name, 16), Fstr(f.lines.data(), kUsageWidth), f.code, f.count, st);
  return st;
}

// Shows the usage of the command: a single line directly, several ordered by their codes, each
// after its mark (">" for line `marked`, from 0, and " " for the others; no line is marked for
// -1).
void show_usage(FoundCommand& f, int32_t marked) {
  int32_t st = 0;
  if (f.count == 1) {
    CLIUSG(f.line(0), st);
    if (st == 0) CLIPRT(Fstr(f.name, 16), Fstr());
    return;
  }
  // Two passes are needed because clicmn holds one compiled line at a time and CLIPRT prints that
  // one: the first collects the codes, the second compiles again in sorted order.
  std::vector<int32_t> codes(static_cast<size_t>(f.count)), order(static_cast<size_t>(f.count));
  for (int32_t k = 0; k < f.count; ++k) {
    CLIUSG(f.line(k), st);
    codes[static_cast<size_t>(k)] = clicmn.line_code;
  }
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) { return codes[static_cast<size_t>(x)] < codes[static_cast<size_t>(y)]; });
  for (int32_t k : order) {
    CLIUSG(f.line(k), st);
    // k is the line's place before sorting, as `marked` is, so the mark follows the line.
    if (st == 0) CLIPRT(Fstr(f.name, 16), Fstr(k == marked ? ">" : " "));
  }
}

// The entry of argument n for an accessor: fatal for a bad number.
std::vector<int32_t> entry(int32_t n, const char* routine, int32_t& tag) {
  // The upper bound is the count that CLIALL settled on, so unused copies of a repeat sequence
  // cannot be fetched.
  if (n < 1 || n > clicmn.count) {
    MESINT(n);
    MESRTN(Fstr(routine));
    FATAL("%1% is a bad argument number!", -1);
  }
  std::vector<int32_t> w;
  if (!clivalue::get(n, tag, w)) {
    MESRTN(Fstr(routine));
    FATAL("Error fetching argument from memory.", -1);
  }
  return w;
}

[[noreturn]] void mismatch(const char* routine) {
  MESRTN(Fstr(routine));
  FATAL("Argument type mis-match!", -1);
}

// The negative range covers a "*" typed for a box, angle or similar argument, which CLIMAT stores
// as text under the negated kind.
bool is_text_tag(int32_t tag) {
  return tag == argkind::string || tag == argkind::eol || tag == argkind::coverage || tag == argkind::tin ||
         tag == argkind::query || (tag <= -argkind::box && tag >= -argkind::polygon);
}

}  // namespace

// Position 0 reads input lines until one has tokens; position 1 takes a single line through
// PRSRST. Status is 0 on a fit, kEndOfInput at the end, -10 for a line that cannot be taken in
// position 1, -20 when no usage line fits, or else the status of USGFND. The other results are set
// on status 0 alone.
void CLINEXT(const int32_t& position, Fstr command, int32_t& line_code, int32_t& count, int32_t& command_code,
             int32_t& status) {
  CommandLineBlock& C = clicmn;
  // Comes first so that no early return leaves the previous command's values behind.
  delete_store();
  if (position != 0 && position != 1) {
    MESRTN(Fstr("CLINEXT"));
    FATAL("Bad IOPT code.", -1);
  }
  Fstr line(C.last, 1024);
  while (true) {
    if (position == 0) {
      int32_t end = 0;
      RDLINE(line, end);
      if (end != 0) {
        line.clear();
        status = kEndOfInput;
        return;
      }
    } else {
      int32_t length = 0, st = 0;
      const int32_t max = 1024;
      PRSRST(1, line, max, length, st);
      if (st == kEndOfInput) {
        status = kEndOfInput;
        return;
      }
      if (st != 0) {
        status = -10;
        return;
      }
    }
    if (split_line()) break;
    if (position == 1) {
      status = -10;
      return;
    }
  }

  FoundCommand f;
  std::string typed(C.last + C.token_start[0] - 1, static_cast<size_t>(C.token_length[0]));
  status = find(Fstr(typed), f);
  // Leaves before messages are held or a store is made, so there is nothing to undo.
  if (status != 0) return;

  // Every attempt runs with its messages held; only the furthest failure's are shown.
  MESHLD(1);
  int32_t st = 0;
  // Must come before CLIUSG, which already puts the default values of the arguments away.
  MVCREAT(C.store, st);
  int32_t best = -1, best_line = -1;
  std::string best_messages;
  for (int32_t k = 0; k < f.count; ++k) {
    MESHLD(1);
    CLIUSG(f.line(k), st);
    if (st != 0) {
      // Holding ends before the fatal message so that the compiler's own explanation is shown too.
      MESHLD(0);
      MESHSH();
      MESCHR(Fstr(f.name, 16), 0, 0);
      FATAL("Cannot decode usage for %1%", -1);
    }
    int32_t furthest = 0;
    if (CLIALL(furthest)) {
      MESHLD(0);
      // CLIUSG stops copying a repeat sequence at this limit, but the arguments written in the
      // usage line are not limited there.
      if (C.count > kMaxArguments) {
        MESINT(kMaxArguments);
        FATAL("More arguments in usage than array limit %1%", -1);
      }
      command.set(Fstr(f.name, 16).trim());
      line_code = C.line_code;
      count = C.count;
      command_code = f.code;
      status = 0;
      return;
    }
    if (furthest > best) {
      best = furthest;
      best_line = k;
      best_messages = MESHGT();
    }
  }
  delete_store();
  MESHLD(0);
  int32_t marked = -1;
  // A try that merely ran out of tokens may have posted nothing; then no line is marked.
  if (!best_messages.empty()) {
    MESHPT(best_messages);
    MESHSH();
    marked = best_line;
  }
  show_usage(f, marked);
  status = -20;
}

// Element n - 1 of kinds, and of the one array that suits the kind, is filled; a third argument of
// kind integer sets kinds[2] and integers[2]. Boxes, points and polygons get their kind alone and
// are fetched with CLIBOX, CLIPOINT and CLIPLY. The arrays need room for the largest possible
// count.
void CLIGET(const int32_t& position, Fstr command, int32_t& count, int32_t* kinds, char* texts,
            const int32_t& text_length, int32_t* integers, float* reals, double* doubles, int32_t& command_code,
            int32_t& line_code, int32_t& status) {
  CLINEXT(position, command, line_code, count, command_code, status);
  if (status != 0) return;
  for (int32_t n = 1; n <= count; ++n) {
    int32_t tag = 0;
    std::vector<int32_t> w = entry(n, "CLIGET", tag);
    const size_t k = static_cast<size_t>(n) - 1;
    kinds[k] = tag;
    if (tag == argkind::integer || tag == argkind::keyword) integers[k] = clivalue::as_int(w);
    else if (tag == argkind::real || tag == argkind::angle) reals[k] = clivalue::as_real(w);
    else if (tag == argkind::dbl || tag == argkind::value) doubles[k] = clivalue::as_double(w, 0);
    else if (is_text_tag(tag)) Fstr(texts + k * static_cast<size_t>(text_length), text_length).set(clivalue::as_text(w));
  }
}

// Compiles usage lines into clicmn, which replaces the argument list and count of the last
// command, so fetch its values first.
void CLIHLP(Fstr command) {
  FoundCommand f;
  int32_t st = find(command, f);
  if (st == -1) {
    MESCHR(command, 0, 0);
    NONFTL("%1% not found", -1);
    return;
  }
  // For an ambiguous abbreviation USGFND has already listed the possibilities, so nothing more is
  // said.
  if (st != 0) return;
  show_usage(f, -1);
}

// The kind is negative when "*" was typed; callers that allow "*" should ask here before choosing
// an accessor.
void CLIKND(const int32_t& n, int32_t& kind) {
  int32_t tag = 0;
  entry(n, "CLIKND", tag);
  kind = tag;
}

void CLISTR(const int32_t& n, Fstr text) {
  int32_t tag = 0;
  std::vector<int32_t> w = entry(n, "CLISTR", tag);
  if (!is_text_tag(tag)) mismatch("CLISTR");
  text.set(clivalue::as_text(w));
}

// For a keyword the value is the code number written beside it in the usage line.
void CLIINT(const int32_t& n, int32_t& value) {
  int32_t tag = 0;
  std::vector<int32_t> w = entry(n, "CLIINT", tag);
  if (tag != argkind::integer && tag != argkind::keyword) mismatch("CLIINT");
  value = clivalue::as_int(w);
}

void CLIREL(const int32_t& n, float& value) {
  int32_t tag = 0;
  std::vector<int32_t> w = entry(n, "CLIREL", tag);
  if (tag != argkind::real && tag != argkind::angle) mismatch("CLIREL");
  value = clivalue::as_real(w);
}

void CLIDBL(const int32_t& n, double& value) {
  int32_t tag = 0;
  std::vector<int32_t> w = entry(n, "CLIDBL", tag);
  if (tag != argkind::dbl && tag != argkind::value) mismatch("CLIDBL");
  value = clivalue::as_double(w, 0);
}

void CLIBOX(const int32_t& n, double* box) {
  int32_t tag = 0;
  std::vector<int32_t> w = entry(n, "CLIBOX", tag);
  if (tag != argkind::box) {
    MESINT(n);
    MESINT(tag);
    MESRTN(Fstr("CLIBOX"));
    FATAL("Argument type mis-match on %1%: got %2%, expected 9.", -1);
  }
  for (int32_t k = 0; k < 4; ++k) box[k] = clivalue::as_double(w, k);
}

void CLIPOINT(const int32_t& n, double& x, double& y) {
  int32_t tag = 0;
  std::vector<int32_t> w = entry(n, "CLIPOINT", tag);
  if (tag != argkind::xy) mismatch("CLIPNT");
  x = clivalue::as_double(w, 0);
  y = clivalue::as_double(w, 1);
}

// The entry holds the point count in its first word and the coordinates after it. The caller's
// array needs two doubles per point, up to kMaxPolygonPoints points.
void CLIPLY(const int32_t& n, int32_t& count, double* points) {
  int32_t tag = 0;
  std::vector<int32_t> w = entry(n, "CLIPLY", tag);
  if (tag != argkind::polygon) mismatch("CLIPLY");
  count = w.empty() ? 0 : w[0];
  if (count < 0) count = 0;
  if (count > kMaxPolygonPoints) count = kMaxPolygonPoints;
  // Copied as bytes because the doubles start at the second 32-bit word and need not be aligned; 3
  // points take 48 bytes.
  if (count > 0) std::memcpy(points, w.data() + 1, static_cast<size_t>(count) * 2 * sizeof(double));
}

void clifre() {
  delete_store();
  USGFRE();
}
