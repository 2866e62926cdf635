// The message settings of the macro language's directives.
#include "mobase/mesdir.h"

#include <langinfo.h>
#include <libintl.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "internal.h"
#include "mobase/dte.h"
#include "mobase/mes.h"
#include "mobase/pager.h"
#include "mobase/qexports.h"
#include "mobase/stream.h"
#include "mobase/text.h"

namespace {

// One set for the whole process. The hand-over functions at the end write these fields to the
// "MSD1" block and read them back; next_kind is not among them, since it lasts for one message
// only.
struct DirectiveSettings {
  int32_t popup = 0;
  int32_t popup_at[4] = {0, 0, 0, 0};
  std::string date_string = "YMD-4N";
  char military = 'N';
  int32_t zem_off = 0, qex_off = 0;
  std::string domain;                         // the current message domain, blank for none
  std::map<std::string, std::string> bound;   // domain -> the directory of its catalogues
  std::vector<std::string> bind_order;        // the bound domains, the latest last
  int32_t next_kind = 1;                      // whose the next message is (I18NNXT)
  std::string code_page;
  int32_t pager = 0;
  int32_t pager_at[4] = {0, 0, 0, 0};
  int32_t device = 0;
};

DirectiveSettings& settings() {
  static DirectiveSettings s;
  return s;
}

using base::upper;
using base::lower;

bool terminal_set() {
  Ftext<128> answer;
  QEXCHS(5009, answer);
  // Any answer other than "1", a blank one included, counts as no terminal.
  return answer.trim() == "1";
}

}  // namespace

void MESPOP(const int32_t& on, const int32_t* placement, int32_t& status) {
  DirectiveSettings& s = settings();
  status = 0;
  if (on == 0) {
    s.popup = 0;
    return;
  }
  // Switching off works without a terminal, but switching on is refused, and the earlier popup
  // settings then stay.
  if (!terminal_set()) {
    status = -1;
    return;
  }
  s.popup = 1;
  // A null placement stands for four zeros.
  for (int i = 0; i < 4; ++i) s.popup_at[i] = placement != nullptr ? placement[i] : 0;
}

int32_t MESPOG() { return settings().popup; }

// Every negative value becomes -1, and 30 is the same upper limit that format_real applies.
void MESNDC(const int32_t& decimals) { mobase_impl::messages().decimals = decimals < 0 ? -1 : std::min(decimals, 30); }

int32_t MESNDG() { return mobase_impl::messages().decimals; }

void INFQEX(Fstr text) {
  // The text is queued as a value and not used as the template, so a "%1%" or "/&" inside it is
  // printed as written.
  MESCHR(text, text.lenchr(), 0);
  INFORM(Fstr("%1%"), -1);
}

// ---- Date-format strings ---------------------------------------------------------------------

void DTECHK(Fstr text, int32_t& status) {
  const std::string s = upper(text.trim());
  status = 0;
  if (s.size() > 7) {
    status = -2;
    return;
  }
  std::string order = s.substr(0, std::min<size_t>(3, s.size()));
  std::string sorted = order;
  // Sorting tests for any order of the three letters at once: "YMD" sorts to "DMY" and passes,
  // "YYD" does not. Fewer than three letters fail here as well.
  std::sort(sorted.begin(), sorted.end());
  if (sorted != "DMY") {
    status = -3;
    return;
  }
  // Later positions are tested only when present, so "DMY" alone is valid. The fourth character,
  // the separator, may be anything.
  if (s.size() > 4 && s[4] != '2' && s[4] != '4') status = -3;
  if (s.size() > 5 && s[5] != 'N' && s[5] != 'A') status = -3;
  if (status == 0 && s.size() > 6 && s[6] != 'Y' && s[6] != 'N') status = -4;
}

// Changes only the positions that the text supplies and keeps the rest of the format. It does not
// report bad letters, so DTECHK has to be asked first.
void DTEUPD(Fstr text, Fstr format) {
  const std::string s = upper(text.trim());
  DirectiveSettings& d = settings();
  std::string f(format.all().substr(0, std::min<size_t>(6, static_cast<size_t>(format.len()))));
  // The format is worked on as exactly six characters, so the indexes below exist even for a
  // shorter argument.
  f.resize(6, ' ');
  for (size_t i = 0; i < 3 && i < s.size(); ++i) f[i] = s[i];
  // An underscore stands for a blank separator, since a trailing blank would be trimmed away.
  if (s.size() > 3) f[3] = s[3] == '_' ? ' ' : s[3];
  if (s.size() > 4) f[4] = s[4] == '2' ? '2' : '4';
  // The format writes "-" where the string has "N": "YMD-4N" becomes "YMD-4-", and "DMY_2A"
  // becomes "DMY 2A".
  if (s.size() > 5) f[5] = s[5] == 'A' ? 'A' : '-';
  if (s.size() > 6) d.military = s[6];
  format.set(f);
  // The string that describes the format now in force.
  std::string now = f.substr(0, 3);
  now += f[3] == ' ' ? '_' : f[3];
  now += f[4] == '2' ? '2' : '4';
  now += f[5] == 'A' ? 'A' : 'N';
  // The seventh letter is left out when it is "N", so the default reads back as six characters.
  if (d.military != 'N') now += d.military;
  d.date_string = now;
}

std::string DTESTR() { return settings().date_string; }

// ---- Message catalogue -----------------------------------------------------------------------

namespace {

// The bound domains in the order they were bound (the latest last); a domain recorded in
// `bound` alone comes after them.
std::vector<std::pair<std::string, std::string>> bound_entries() {
  const DirectiveSettings& s = settings();
  std::vector<std::pair<std::string, std::string>> e;
  for (const auto& name : s.bind_order) {
    // A name in the order list with no directory in the map is passed over.
    auto it = s.bound.find(name);
    if (it != s.bound.end()) e.emplace_back(*it);
  }
  for (const auto& [name, path] : s.bound)
    if (std::find(s.bind_order.begin(), s.bind_order.end(), name) == s.bind_order.end()) e.emplace_back(name, path);
  return e;
}

// The C library's own directory of catalogues, for a domain that is not bound (read before
// the first binding of this process, when every domain still has it).
const std::string& default_catalogue_dir() {
  static const std::string dir = [] {
    // A null directory only asks for the present one and changes nothing.
    const char* d = ::bindtextdomain("morvane-unbound", nullptr);
    return std::string(d ? d : "");
  }();
  return dir;
}

// The character set of the user's locale, in which translations are written (only the
// messages category of the process's locale is set, never its character class).
const std::string& user_codeset() {
  static const std::string codeset = [] {
    std::string c;
    // A separate locale object is used so that the process's own character class stays as it is.
    // The name belongs to that object and must be copied before it is freed.
    if (locale_t l = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
      if (const char* n = ::nl_langinfo_l(CODESET, l)) c = n;
      ::freelocale(l);
    }
    return c;
  }();
  return codeset;
}

// Makes the C library look for the domain's catalogues where the settings say, and write
// their texts in the user's character set.
void apply_binding(const std::string& domain) {
  const DirectiveSettings& s = settings();
  auto it = s.bound.find(domain);
  // A directory set by I18NBIND goes before the library's default; an empty one leaves the library
  // as it is.
  const std::string& want = it != s.bound.end() ? it->second : default_catalogue_dir();
  if (want.empty()) return;
  const char* now = ::bindtextdomain(domain.c_str(), nullptr);
  // This runs for each message to be translated, so the present directory is compared first and
  // set only when it differs.
  if (!now || want != now) ::bindtextdomain(domain.c_str(), want.c_str());
  const char* set = ::bind_textdomain_codeset(domain.c_str(), nullptr);
  if (!user_codeset().empty() && (!set || user_codeset() != set))
    ::bind_textdomain_codeset(domain.c_str(), user_codeset().c_str());
}

}  // namespace

namespace mobase_impl {

int32_t i18n_take_kind() {
  const int32_t k = settings().next_kind;
  // Back to kind 1, so that a kind set by I18NNXT holds for one message.
  settings().next_kind = 1;
  return k;
}

bool i18n_translate(int32_t kind, std::string_view text, std::string& out) {
  const DirectiveSettings& s = settings();
  // The empty text must not be looked up: gettext answers it with the header of the catalogue.
  if (text.empty() || s.domain.empty()) return false;
  // Each of the two kinds has its own switch; a message of another kind is not translated.
  if ((kind == 1 && s.zem_off) || (kind == 2 && s.qex_off) || (kind != 1 && kind != 2)) return false;
  // The language is the locale's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); only the messages
  // category is taken, so that numbers are always written with a point.
  static const bool located = [] {
    // The initialiser of the static runs once, on the first message that gets this far.
    default_catalogue_dir();
    std::setlocale(LC_MESSAGES, "");
    return true;
  }();
  (void)located;
  apply_binding(s.domain);
  // dgettext needs a closing zero, which a string_view does not promise.
  const std::string id(text);
  const char* t = ::dgettext(s.domain.c_str(), id.c_str());
  // gettext returns the very pointer it was given when it finds nothing. A translation equal to
  // the text also counts as none, and the caller then uses its own template.
  if (!t || t == id.c_str() || id == t) return false;
  out = t;
  return true;
}

}  // namespace mobase_impl

void I18NZEM(const int32_t& off) { settings().zem_off = off ? 1 : 0; }
void I18NQEX(const int32_t& off) { settings().qex_off = off ? 1 : 0; }
// Lower case matches the names that I18NBIND stores. The domain need not be bound, and a blank one
// turns translation off.
void I18NSET(Fstr domain, const int32_t&) { settings().domain = lower(domain.trim()); }

void I18NBIND(Fstr domain, Fstr path, const int32_t&) {
  DirectiveSettings& s = settings();
  const std::string d = lower(domain.trim());
  if (d.empty()) return;
  default_catalogue_dir();
  // Only recorded here; the C library learns the directory from apply_binding when a message is
  // next translated.
  s.bound[d] = std::string(path.trim());
  // Removing the name first moves a domain bound again to the end and keeps it from being listed
  // twice.
  s.bind_order.erase(std::remove(s.bind_order.begin(), s.bind_order.end(), d), s.bind_order.end());
  s.bind_order.push_back(d);
}

void I18NDROP(Fstr domain, const int32_t&) {
  DirectiveSettings& s = settings();
  const std::string d = lower(domain.trim());
  s.bound.erase(d);
  s.bind_order.erase(std::remove(s.bind_order.begin(), s.bind_order.end(), d), s.bind_order.end());
  // Dropping the current domain also ends translation until I18NSET names another.
  if (s.domain == d) s.domain.clear();
  // The C library forgets the directory too, should the domain be chosen again unbound.
  if (!d.empty() && !default_catalogue_dir().empty()) ::bindtextdomain(d.c_str(), default_catalogue_dir().c_str());
}

void I18NVAL(int32_t& zem_off, int32_t& qex_off, int32_t& count) {
  const DirectiveSettings& s = settings();
  zem_off = s.zem_off;
  qex_off = s.qex_off;
  // Entry 1 is always there and has no name, so the count is one more than the number of bound
  // domains.
  count = 1 + static_cast<int32_t>(bound_entries().size());
}

void I18NGET(const int32_t& code, Fstr name) { name.set(code == 2 ? settings().domain : std::string()); }

void I18NSTAT(const int32_t& entry, Fstr name, Fstr path, int32_t& status) {
  name.clear();
  path.clear();
  const auto e = bound_entries();
  // With two domains bound, entries 1 to 3 are valid. Entry 1 returns blanks with status 0, and
  // entry 3 is element 1 of the list.
  status = entry >= 1 && entry <= static_cast<int32_t>(e.size()) + 1 ? 0 : -1;
  if (status != 0 || entry == 1) return;
  name.set(e[static_cast<size_t>(entry - 2)].first);
  path.set(e[static_cast<size_t>(entry - 2)].second);
}

void I18NNXT(const int32_t& kind) { settings().next_kind = kind; }

std::string I18NPATH(const std::string& domain) {
  const auto& b = settings().bound;
  auto it = b.find(lower(domain));
  return it == b.end() ? std::string() : it->second;
}

// ---- Code page -------------------------------------------------------------------------------

void SETCPG(Fstr name) {
  const std::string n(name.all().substr(0, std::min<size_t>(15, static_cast<size_t>(name.len()))));
  const size_t last = n.find_last_not_of(' ');
  // An all-blank name must be caught first, because the positions used to cut it would not exist.
  const std::string page = last == std::string::npos ? std::string() : n.substr(n.find_first_not_of(' '), last + 1 - n.find_first_not_of(' '));
  settings().code_page = page;
  // The comparison ignores case, while the name is stored as given. Any name not listed here sets
  // class 0.
  const std::string u = upper(page);
  int32_t cls = 0;
  if (u == "EUC-JP" || u == "EUCJP") cls = 11;
  else if (u == "EUC-TW" || u == "EUCTW") cls = 12;
  else if (u == "EUC-KR" || u == "EUCKR") cls = 13;
  else if (u == "SJIS" || u == "SHIFT_JIS") cls = 22;
  ceucset(cls);
}

std::string CPGNAM() { return settings().code_page; }

// ---- Pager -----------------------------------------------------------------------------------

void P23MOD(const int32_t& mode, int32_t& status) {
  status = mode >= 0 && mode <= 3 ? 0 : -1;
  if (status == 0) settings().pager = mode;
}

int32_t P23MDG() { return settings().pager; }

void P23PPS(const int32_t* placement, int32_t& status) {
  status = 0;
  // All four values are tested before any is stored, so one negative value leaves the old
  // placement whole.
  for (int i = 0; i < 4; ++i)
    if (placement[i] < 0) status = -1;
  if (status == 0)
    for (int i = 0; i < 4; ++i) settings().pager_at[i] = placement[i];
}

void DSPLST(const char* names, const int32_t& width, const int32_t& count, const int32_t& layout, int32_t& status) {
  status = 0;
  size_t longest = 1;
  std::vector<std::string> list;
  for (int32_t i = 0; i < count; ++i) {
    // The names lie end to end without separators, each filling width characters, so name i starts
    // at i * width.
    std::string_view n(names + static_cast<ptrdiff_t>(i) * width, static_cast<size_t>(width));
    const size_t last = n.find_last_not_of(' ');
    // Blank names are skipped and take no cell.
    if (last == std::string_view::npos) continue;
    list.emplace_back(n.substr(0, last + 1));
    longest = std::max(longest, last + 1);
  }
  // A layout of 21 gives a line of 80 characters; small or negative values give no less than 20.
  const size_t line_width = static_cast<size_t>(std::max(layout + 59, 20));
  const size_t column = longest + 2;
  // With a longest name of 10 the column is 12, and 80 / 12 gives 6 names a line. At least one is
  // needed, for a name wider than the line and because the remainder below divides by this number.
  const size_t per_line = std::max<size_t>(1, line_width / column);
  std::string line;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string cell = list[i];
    // The last cell of a line is not padded, so lines carry no trailing blanks.
    if ((i + 1) % per_line != 0 && i + 1 < list.size()) cell.resize(column, ' ');
    line += cell;
    if ((i + 1) % per_line == 0 || i + 1 == list.size()) {
      P23WRT(Fstr(line), status);
      line.clear();
      // A non-zero status from P23WRT ends the listing and is handed to the caller.
      if (status != 0) return;
    }
  }
}

// ---- Graphics device -------------------------------------------------------------------------

int32_t VALOF(const int32_t& item) { return item == 1 ? settings().device : 0; }

void VALOFS(const int32_t& item, const int32_t& value) {
  if (item == 1) settings().device = value;
}

// ---- Hand-over ---------------------------------------------------------------------------------

namespace {

// Fixed words of the "MSD1" block (docs/formats.md), then 40 words a bound domain.
constexpr int32_t kFixedWords = 34, kBoundWords = 40, kBoundMax = 64;
// Each length is a multiple of 4 because text fields fill whole words: 32 and 128 characters make
// the 40 words of a bound domain.
constexpr int32_t kDomainChars = 32, kPathChars = 128, kPageChars = 16;

void put_text(std::vector<int32_t>& w, std::string_view text, int32_t chars) {
  // Text longer than its field is cut and shorter text is filled with blanks, so every field has a
  // fixed place in the block.
  std::string field(text.substr(0, std::min(text.size(), static_cast<size_t>(chars))));
  field.resize(static_cast<size_t>(chars), ' ');
  const size_t at = w.size();
  w.resize(at + static_cast<size_t>(chars) / 4, 0);
  std::memcpy(w.data() + at, field.data(), static_cast<size_t>(chars));
}

std::string get_text(const int32_t* w, int32_t chars) {
  std::string field(reinterpret_cast<const char*>(w), static_cast<size_t>(chars));
  // Removes the filling that put_text added; an all-blank field comes back empty.
  const size_t last = field.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : field.substr(0, last + 1);
}

[[noreturn]] void bad_block() { FATAL(Fstr("End of SFILE (MESRCV)"), -1); }

}  // namespace

namespace mobase_impl {

void directive_settings_send() {
  const DirectiveSettings& s = settings();
  const MessageBlock& m = messages();
  std::vector<int32_t> w;
  // The order of the values from here on is the layout of the block. directive_settings_receive
  // reads them by fixed index, so a change here must be made there too.
  w.push_back(s.popup);
  w.insert(w.end(), s.popup_at, s.popup_at + 4);
  w.push_back(static_cast<unsigned char>(s.military));
  put_text(w, s.date_string, 8);
  char format[6];
  MESRDF(Fstr(format, 6));
  put_text(w, std::string_view(format, 6), 8);
  w.push_back(s.zem_off);
  w.push_back(s.qex_off);
  put_text(w, s.domain, kDomainChars);
  put_text(w, s.code_page, kPageChars);
  w.push_back(s.pager);
  w.insert(w.end(), s.pager_at, s.pager_at + 4);
  w.push_back(s.device);
  // Stored the other way round, 1 for shown, and turned back on receipt.
  w.push_back(m.inform_off ? 0 : 1);
  w.push_back(m.inform_again);
  w.push_back(m.switch_word);
  // The bound domains in the order they were bound.
  const auto entries = bound_entries();
  // Domains past the 64th are left out; as the list runs from the earliest bound, these are the
  // latest.
  const int32_t bound = std::min(static_cast<int32_t>(entries.size()), kBoundMax);
  w.push_back(bound);
  for (int32_t i = 0; i < bound; ++i) {
    put_text(w, entries[static_cast<size_t>(i)].first, kDomainChars);
    put_text(w, entries[static_cast<size_t>(i)].second, kPathChars);
  }
  STGSND("MSD1", w.data(), static_cast<int32_t>(w.size()));
}

void directive_settings_receive() {
  // Sized for the largest valid block, 34 + 40 * 64 = 2594 words.
  std::vector<int32_t> w(static_cast<size_t>(kFixedWords + kBoundWords * kBoundMax), 0);
  const int32_t n = STGRCV("MSD1", w.data(), static_cast<int32_t>(w.size()), "MESRCV");
  // The length must be known to cover the fixed part before the count in word 33 means anything.
  if (n < kFixedWords) bad_block();
  const int32_t bound = w[33];
  auto flag = [](int32_t v) { return v == 0 || v == 1; };
  // Everything is tested before any setting changes. The length must match the count exactly: two
  // domains need 34 + 80 = 114 words.
  if (bound < 0 || bound > kBoundMax || n != kFixedWords + kBoundWords * bound || !flag(w[0]) || !flag(w[10]) ||
      !flag(w[11]) || w[24] < 0 || w[24] > 3 || !flag(w[30]) || w[5] < 0 || w[5] > 255)
    bad_block();
  DirectiveSettings& s = settings();
  s.popup = w[0];
  std::copy(&w[1], &w[5], s.popup_at);
  s.military = static_cast<char>(w[5]);
  s.date_string = get_text(&w[6], 8);
  std::string format(reinterpret_cast<const char*>(&w[8]), 6);
  MESSDF(Fstr(format));
  s.zem_off = w[10];
  s.qex_off = w[11];
  s.domain = get_text(&w[12], kDomainChars);
  // The code page's class follows its name.
  const std::string page = get_text(&w[20], kPageChars);
  // Set through SETCPG and not assigned directly, as storing the name alone would leave the old
  // class in force.
  SETCPG(Fstr(page));
  s.pager = w[24];
  std::copy(&w[25], &w[29], s.pager_at);
  s.device = w[29];
  MessageBlock& m = messages();
  m.inform_off = w[30] == 0;
  m.inform_again = w[31];
  m.switch_word = w[32];
  // The received list replaces the domains bound here; nothing is merged.
  s.bound.clear();
  s.bind_order.clear();
  for (int32_t i = 0; i < bound; ++i) {
    const int32_t* e = &w[static_cast<size_t>(kFixedWords + kBoundWords * i)];
    const std::string domain = get_text(e, kDomainChars);
    // A name that comes twice keeps its first place in the order but takes the later directory.
    if (s.bound.count(domain) == 0) s.bind_order.push_back(domain);
    s.bound[domain] = get_text(e + kDomainChars / 4, kPathChars);
  }
}

}  // namespace mobase_impl
