// The message settings of the macro language's directives.
#include "mobase/mesdir.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "internal.h"
#include "mobase/mes.h"
#include "mobase/pager.h"
#include "mobase/qexports.h"
#include "mobase/text.h"

namespace {

struct DirectiveSettings {
  int32_t popup = 0;
  int32_t popup_at[4] = {0, 0, 0, 0};
  std::string date_string = "YMD-4N";
  char military = 'N';
  int32_t zem_off = 0, qex_off = 0;
  std::string domain;
  std::map<std::string, std::string> bound;
  std::string code_page;
  int32_t pager = 0;
  int32_t pager_at[4] = {0, 0, 0, 0};
  int32_t device = 0;
};

DirectiveSettings& settings() {
  static DirectiveSettings s;
  return s;
}

std::string upper(std::string_view text) {
  std::string u(text);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string lower(std::string_view text) {
  std::string l(text);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

bool terminal_set() {
  Ftext<128> answer;
  QEXCHS(5009, answer);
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
  if (!terminal_set()) {
    status = -1;
    return;
  }
  s.popup = 1;
  for (int i = 0; i < 4; ++i) s.popup_at[i] = placement != nullptr ? placement[i] : 0;
}

int32_t MESPOG() { return settings().popup; }

void MESNDC(const int32_t& decimals) { mobase_impl::messages().decimals = decimals < 0 ? -1 : std::min(decimals, 30); }

int32_t MESNDG() { return mobase_impl::messages().decimals; }

void INFQEX(Fstr text) {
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
  std::sort(sorted.begin(), sorted.end());
  if (sorted != "DMY") {
    status = -3;
    return;
  }
  if (s.size() > 4 && s[4] != '2' && s[4] != '4') status = -3;
  if (s.size() > 5 && s[5] != 'N' && s[5] != 'A') status = -3;
  if (status == 0 && s.size() > 6 && s[6] != 'Y' && s[6] != 'N') status = -4;
}

void DTEUPD(Fstr text, Fstr format) {
  const std::string s = upper(text.trim());
  DirectiveSettings& d = settings();
  std::string f(format.all().substr(0, std::min<size_t>(6, static_cast<size_t>(format.len()))));
  f.resize(6, ' ');
  for (size_t i = 0; i < 3 && i < s.size(); ++i) f[i] = s[i];
  if (s.size() > 3) f[3] = s[3] == '_' ? ' ' : s[3];
  if (s.size() > 4) f[4] = s[4] == '2' ? '2' : '4';
  if (s.size() > 5) f[5] = s[5] == 'A' ? 'A' : '-';
  if (s.size() > 6) d.military = s[6];
  format.set(f);
  // The string that describes the format now in force.
  std::string now = f.substr(0, 3);
  now += f[3] == ' ' ? '_' : f[3];
  now += f[4] == '2' ? '2' : '4';
  now += f[5] == 'A' ? 'A' : 'N';
  if (d.military != 'N') now += d.military;
  d.date_string = now;
}

std::string DTESTR() { return settings().date_string; }

// ---- Message catalogue -----------------------------------------------------------------------

void I18NZEM(const int32_t& off) { settings().zem_off = off ? 1 : 0; }
void I18NQEX(const int32_t& off) { settings().qex_off = off ? 1 : 0; }
void I18NSET(Fstr domain, const int32_t&) { settings().domain = lower(domain.trim()); }
void I18NBIND(Fstr domain, Fstr path, const int32_t&) {
  settings().bound[lower(domain.trim())] = std::string(path.trim());
}
void I18NDROP(Fstr domain, const int32_t&) {
  DirectiveSettings& s = settings();
  const std::string d = lower(domain.trim());
  s.bound.erase(d);
  if (s.domain == d) s.domain.clear();
}

std::string I18NSHOW() {
  const DirectiveSettings& s = settings();
  return std::string("&ZEM ") + (s.zem_off ? "&OFF" : "&ON") + " &QEX " + (s.qex_off ? "&OFF" : "&ON") + " &DOMAIN " +
         (s.domain.empty() ? "' '" : s.domain);
}

std::string I18NPATH(const std::string& domain) {
  const auto& b = settings().bound;
  auto it = b.find(lower(domain));
  return it == b.end() ? std::string() : it->second;
}

// ---- Code page -------------------------------------------------------------------------------

void SETCPG(Fstr name) {
  const std::string n(name.all().substr(0, std::min<size_t>(15, static_cast<size_t>(name.len()))));
  const size_t last = n.find_last_not_of(' ');
  const std::string page = last == std::string::npos ? std::string() : n.substr(n.find_first_not_of(' '), last + 1 - n.find_first_not_of(' '));
  settings().code_page = page;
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
    std::string_view n(names + static_cast<ptrdiff_t>(i) * width, static_cast<size_t>(width));
    const size_t last = n.find_last_not_of(' ');
    if (last == std::string_view::npos) continue;
    list.emplace_back(n.substr(0, last + 1));
    longest = std::max(longest, last + 1);
  }
  const size_t line_width = static_cast<size_t>(std::max(layout + 59, 20));
  const size_t column = longest + 2;
  const size_t per_line = std::max<size_t>(1, line_width / column);
  std::string line;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string cell = list[i];
    if ((i + 1) % per_line != 0 && i + 1 < list.size()) cell.resize(column, ' ');
    line += cell;
    if ((i + 1) % per_line == 0 || i + 1 == list.size()) {
      P23WRT(Fstr(line), status);
      line.clear();
      if (status != 0) return;
    }
  }
}

// ---- Graphics device -------------------------------------------------------------------------

int32_t VALOF(const int32_t& item) { return item == 1 ? settings().device : 0; }

void VALOFS(const int32_t& item, const int32_t& value) {
  if (item == 1) settings().device = value;
}
