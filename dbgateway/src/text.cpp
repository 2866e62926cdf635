// The gateway's texts: case folding around quoted literals, SQL quoting, date texts, paths.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "blob_impl.h"
#include "dbgateway/text.h"
#include "mobase/dte.h"
#include "mobase/env.h"
#include "mobase/mes.h"
#include "mobase/lun.h"
#include "mobase/names.h"

namespace {

// Upper case matters: tbx_date_number compares these names byte for byte, so "mar" matches none of
// them. The index is the month less one.
const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool letter(unsigned char c) { return std::isalpha(c) != 0; }

// Whether byte c begins a double-byte character in the code page. In the double-byte pages
// only bytes above 127 do: the ASCII bytes (blanks, quotes, digits, punctuation) are single.
bool first_byte(unsigned char c, int code_page) {
  // In this page the bytes 160 to 223 stand alone, so the two lead ranges lie on either side of
  // them.
  if (code_page == 22) return (c >= 128 && c <= 159) || (c >= 224 && c <= 234);
  if (code_page == 12 || code_page == 13) return c >= 128 && !letter(c);
  return false;
}

// Works in place and never changes the length. Quotes are tracked only when lowering, so Ab 'Cd'
// EF becomes ab 'Cd' ef, while raising the case also changes what stands between quotes.
void fold(char* text, int code_page, bool lower) {
  if (!text) return;
  bool in_single = false, in_double = false;
  for (size_t i = 0; text[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (lower && ((c == '\'' && !in_double) || (c == '"' && !in_single))) {
      // The quote state stays as it was: in 'It''S' the inner pair does not close the literal, so
      // the S keeps its case.
      if (text[i + 1] == static_cast<char>(c)) {
        ++i;  // a doubled quote: both passed over
        continue;
      }
      (c == '\'' ? in_single : in_double) = !(c == '\'' ? in_single : in_double);
      continue;
    }
    if (in_single || in_double) continue;
    if (letter(c)) {
      text[i] = static_cast<char>(lower ? std::tolower(c) : std::toupper(c));
    } else if (first_byte(c, code_page) && text[i + 1] != '\0') {
      // Skipping it also keeps a second byte that equals a quote or a letter from being taken for
      // one. The test for NUL above stops the loop from stepping over the terminator.
      ++i;  // the second byte stays as it is
    }
  }
}

}  // namespace

// With page 0 first_byte is false for every byte, so tbx_lower and tbx_upper treat the text as
// single bytes.
int tbx_code_page() { return 0; }

// Each part starts with an ASCII letter or underscore; digits, $ and # may follow. With
// owner_allowed one dot may join two parts: "A.B$1" passes, "1A" and "A.B.C" do not.
bool tbx_identifier(const char* name, bool owner_allowed) {
  if (!name) return false;
  // The bound of 130 is enough to tell that a name is longer than 128 without scanning all of it.
  const size_t n = strnlen(name, 130);
  if (n == 0 || n > 128) return false;
  bool start = true;
  int dots = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The test for c < 128 keeps letters that the locale adds above ASCII out of names.
    const bool ascii_letter = c < 128 && std::isalpha(c);
    if (c == '.' && !start && owner_allowed && dots == 0) {
      ++dots;
      start = true;
    } else if (ascii_letter || c == '_' || (!start && ((c < 128 && std::isdigit(c)) || c == '$' || c == '#'))) {
      start = false;
    } else {
      return false;
    }
  }
  // start is still true here only after a trailing dot, as in "A.", where the second part is
  // empty.
  return !start;
}

void tbx_lower_cp(char* text, int code_page) { fold(text, code_page, true); }
void tbx_upper_cp(char* text, int code_page) { fold(text, code_page, false); }
void tbx_lower(char* text) { fold(text, tbx_code_page(), true); }
void tbx_upper(char* text) { fold(text, tbx_code_page(), false); }

const char* tbx_skip_blanks(const char* text) {
  if (!text) return text;
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

size_t tbx_cut_length(std::string_view text, size_t room) {
  if (text.size() <= room) return text.size();
  // room is below the size here, so text[n] is in range. For "a" followed by a two-byte character
  // and room 2, text[2] is a continuation byte and the cut moves back to 1.
  size_t n = room;
  // Back to the first byte of the character the cut falls in (continuation bytes are 10xxxxxx).
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

void tbx_trim(char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
}

namespace {

// The quoted form of a text, or the text itself when it needs none.
std::string quoted(std::string_view s, bool& changed) {
  // A leading blank or a quote inside calls for quoting: it's becomes 'it''s'. A text already
  // quoted is quoted again, so this must be applied once only.
  changed = (!s.empty() && s[0] == ' ') || s.find('\'') != std::string_view::npos;
  if (!changed) return std::string(s);
  std::string q = "'";
  for (char c : s) {
    q.push_back(c);
    if (c == '\'') q.push_back('\'');
  }
  q.push_back('\'');
  return q;
}

}  // namespace

int32_t tbx_sql_quote(char* text, size_t cap) {
  if (!text || cap == 0) return -1;
  bool changed = false;
  const std::string q = quoted(std::string_view(text, strnlen(text, cap)), changed);
  if (!changed) return 0;
  // The quoted form needs its terminator too: it's grows from 4 to 7 characters and needs a cap of
  // 8. On failure the text is left as it was.
  if (q.size() + 1 > cap) return -1;
  std::memcpy(text, q.c_str(), q.size() + 1);
  return 0;
}

void tbx_sql_quote_F(Fstr text, int32_t& status) {
  bool changed = false;
  const std::string q = quoted(text.trim(), changed);
  status = 0;
  if (!changed) return;
  // Unlike in tbx_sql_quote, no byte is counted for a terminator.
  if (static_cast<int32_t>(q.size()) > text.len()) {
    status = -1;
    return;
  }
  text.set(q);
}

// The number reads as year, month and day digits: 20240305 gives "05-MAR-124", the year being
// counted from 1900. The caller's buffer must hold 16 bytes, and it is left empty on failure.
int32_t tbx_date_text(double number, char* text) {
  text[0] = '\0';
  // This must come before the cast, since converting a NaN or a value outside int's range is
  // undefined.
  if (!std::isfinite(number) || number < 0.0 || number >= 2147483647.0) return -1;
  const int n = static_cast<int>(number);
  const int year = n / 10000, month = (n - year * 10000) / 100, day = n % 100;
  if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
  // The year less 1900 has at most six digits here: the text fits its 16 bytes.
  std::snprintf(text, 16, "%.2d-%s-%.2d", day % 100, kMonths[month - 1], (year - 1900) % 1000000);
  return 0;
}

int32_t tbx_date_number(const char* text, double& number) {
  number = 0.0;
  if (!text) return -1;
  // At most 15 characters are read; the day ends at byte 2 and the month at byte 6.
  std::string t(text, strnlen(text, 15));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // The shortest form has eight characters, as in "05-MAR-9".
  if (t.size() < 8) return -1;
  if (!std::isdigit(static_cast<unsigned char>(t[0])) || !std::isdigit(static_cast<unsigned char>(t[1]))) return -1;
  const int day = (t[0] - '0') * 10 + (t[1] - '0');
  int month = 0;
  for (int m = 0; m < 12; ++m)
    if (t.compare(3, 3, kMonths[m]) == 0) month = m + 1;
  if (month == 0) return -1;
  const std::string y = t.substr(7);
  char* end = nullptr;
  const long year = std::strtol(y.c_str(), &end, 10);
  // strtol alone would accept leading blanks or a plus sign, hence the test of the first
  // character. A minus is allowed for years before 1900, and the lower limit of -1900 keeps the
  // resulting year from going below zero.
  if (y.empty() || *end != '\0' || !(std::isdigit(static_cast<unsigned char>(y[0])) || y[0] == '-') ||
      year < -1900 || year > 100000)
    return -1;
  // Adding 19000000 restores the 1900 years: "05-MAR-124" gives 1240000 + 300 + 5 + 19000000 =
  // 20240305.
  number = static_cast<double>(year * 10000 + month * 100 + day + 19000000L);
  return 0;
}

std::string tbx_date_format(double number) {
  char format[8], text[130];
  // The format must be read first because the conversion uses it; if either call fails, a message
  // is issued and the result is empty.
  if (mesrdfC(format, sizeof format) != 0 || dtechrC(number, format, 129, text, sizeof text) != 0) {
    nonftlC("Date conversion error", -1);
    return std::string();
  }
  return text;
}

double tbx_date_parse(const char* text) {
  char format[8];
  double n = 0;
  // A null text is converted as an empty one. A failure issues the message and returns 0.
  if (mesrdfC(format, sizeof format) != 0 || dtenumC(text ? text : "", format, n) != 0) {
    nonftlC("Date conversion error", -1);
    return 0;
  }
  return n;
}

int32_t tbx_user_path(const char* path, char* out, size_t cap) {
  if (cap == 0) return -1;
  out[0] = '\0';
  if (!path) return -1;
  std::string buf(path);
  // sub_env works within this buffer, so it gets its full size beforehand. A path of 4096
  // characters or more would lose its end or its terminator here, and the next test refuses it.
  buf.resize(4096, '\0');
  if (std::strlen(path) >= buf.size() || sub_env(buf.data(), static_cast<int32_t>(buf.size())) != 0) return -1;
  Ftext<4096> full;
  ANAME(Fstr(std::string_view(buf.c_str())), full, -17);
  const std::string f = full.str();
  if (f.empty() || f.size() + 1 > cap) return -1;
  std::memcpy(out, f.c_str(), f.size() + 1);
  return 0;
}

void tbx_split_path(const char* path, char* dir, char* name, char* ext, size_t cap) {
  dir[0] = name[0] = ext[0] = '\0';
  char full[4096];
  if (tbx_user_path(path, full, sizeof full) != 0) return;
  Ftext<4096> d, e, x;
  EDIR(Fstr(std::string_view(full)), d);
  EFILE(Fstr(std::string_view(full)), e);
  EEXTSN(Fstr(std::string_view(full)), x);
  std::string entry = e.str(), extension = x.str();
  // The extension is taken off the end by length alone: an entry of 7 characters with an extension
  // of 4 keeps its first 3.
  if (!extension.empty() && entry.size() >= extension.size()) entry.resize(entry.size() - extension.size());
  std::snprintf(dir, cap, "%s", d.str().c_str());
  std::snprintf(name, cap, "%s", entry.c_str());
  std::snprintf(ext, cap, "%s", extension.c_str());
}

// Builds the three newline-ended fields that locator_fields takes apart: directory, prefix,
// extension. With kind 2, "out/pic.v2.dat" gives out, pic.v2 and dat; kinds 0 and 1 replace the
// extension with a fixed one, and other kinds leave it empty.
int32_t tbx_blob_locator(char* locator, size_t cap, const char* value, int kind) {
  if (cap == 0) return -1;
  locator[0] = '\0';
  const std::string v = value ? value : "";
  const size_t slash = v.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : v.substr(0, slash);
  std::string prefix = slash == std::string::npos ? v : v.substr(slash + 1), own;
  // The dot is sought only after the last slash, so dots in directory names do not count.
  const size_t dot = prefix.rfind('.');
  if (dot != std::string::npos) {
    own = prefix.substr(dot + 1);
    prefix.resize(dot);
  }
  const std::string ext = kind == 0 ? "txb" : kind == 1 ? "byb" : kind == 2 ? own : std::string();
  const std::string l = dir + "\n" + prefix + "\n" + ext + "\n";
  if (l.size() + 1 > cap) return -1;
  std::memcpy(locator, l.c_str(), l.size() + 1);
  return 0;
}

namespace blob_impl {

// The three fields of a locator; false when it lacks one of its newlines.
bool locator_fields(const char* locator, std::string& dir, std::string& prefix, std::string& ext) {
  std::string l = locator ? locator : "";
  std::string f[3];
  size_t from = 0;
  for (auto& field : f) {
    const size_t nl = l.find('\n', from);
    if (nl == std::string::npos) return false;
    field = l.substr(from, nl - from);
    from = nl + 1;
  }
  // The results are assigned only once all three newlines are found, so a failure leaves the
  // caller's strings untouched.
  dir = f[0];
  prefix = f[1].empty() ? "blob" : f[1];
  ext = f[2];
  return true;
}

// A negative n leaves the number out: out, pic and txb give "out/pic3.txb" for 3 and "out/pic.txb"
// for -1.
std::string locator_name(const std::string& dir, const std::string& prefix, const std::string& ext, long n) {
  std::string name = dir.empty() ? std::string() : dir + "/";
  name += prefix;
  if (n >= 0) name += std::to_string(n);
  if (!ext.empty()) name += "." + ext;
  return name;
}

}  // namespace blob_impl

int32_t tbx_blob_file_name(const char* locator, char* name, size_t cap, int numbered) {
  if (cap == 0) return -1;
  name[0] = '\0';
  std::string dir, prefix, ext;
  // A malformed locator returns 0 with an empty name, so callers must look at the name as well as
  // the status.
  if (!blob_impl::locator_fields(locator, dir, prefix, ext)) return 0;
  std::string n;
  if (numbered == 1) {
    n = blob_impl::locator_name(dir, prefix, ext, -1);
  } else {
    // Takes the lowest number whose file is not reported as existing. Nothing is created here, so
    // a second call gives the same name until the caller has made the file.
    for (long k = 0;; ++k) {
      n = blob_impl::locator_name(dir, prefix, ext, k);
      int32_t st = 0;
      tbx_file_exists(n.c_str(), st);
      if (st == 0) break;
    }
  }
  if (n.size() + 1 > cap) return -1;
  std::memcpy(name, n.c_str(), n.size() + 1);
  return 0;
}
