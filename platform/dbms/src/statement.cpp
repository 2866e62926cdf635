// The client statements of request 2 and the fault setting of the server programs.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"
#include "dbms/server.h"

namespace dbms {

namespace {

// Turns the text a client sends into a statement kind with its argument, and a fault setting into
// the numbers of one Faults value. parse_statement matches keywords on the folded copy that
// words() makes, but cuts arguments from the trimmed original, so their case and inner blanks
// survive. The two entry points are independent and keep no state between calls.
std::string trimmed(const std::string& s) { return std::string(base::trim(s, base::kWhiteSpace)); }

// The words of a text folded to lower case and joined by single blanks.
std::string words(const std::string& s) {
  std::string out;
  bool blank = false;
  for (char ch : trimmed(s)) {
    if (std::isspace(static_cast<unsigned char>(ch))) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  }
  return out;
}

// Expects s as words() leaves it, with single blanks. The end or a blank must follow w, so "tables
// x" does not match "table".
bool starts_with_word(const std::string& s, const char* w) {
  const size_t n = std::strlen(w);
  return s.size() >= n && s.compare(0, n, w) == 0 && (s.size() == n || s[n] == ' ');
}

// The text after the first n words.
std::string after_words(const std::string& s, int n) {
  // Splits at the same characters as words(), so the count fits a match made on the folded text:
  // "DROP   Table  Abc" with n = 2 gives "Abc". With too few words the result is empty.
  size_t i = 0;
  for (int k = 0; k < n; ++k) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  return trimmed(s.substr(i));
}

}  // namespace

Statement parse_statement(const std::string& text) {
  const std::string t = trimmed(text);
  const std::string w = words(t);
  if (w == "commit work") return {Statement::kCommit, ""};
  if (w == "rollback work") return {Statement::kRollback, ""};
  if (w == "table") return {Statement::kTables, ""};
  if (starts_with_word(w, "table")) return {Statement::kTables, after_words(t, 1)};
  if (starts_with_word(w, "kelvarn")) return {Statement::kKelvarn, after_words(t, 1)};
  // The size test comes first because front() and back() need a non-empty text. Text without both
  // brackets goes on as SQL, even when it begins with "drop table".
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return {Statement::kSql, t};
  const std::string inner = trimmed(t.substr(1, t.size() - 2));
  const std::string iw = words(inner);
  // A bracketed text beginning with "#" must equal a known verb entirely; otherwise it comes back
  // as kBadVerb in its original case and is not passed on as SQL.
  if (!iw.empty() && iw[0] == '#') {
    if (iw == "#autocommit on") return {Statement::kAutocommitOn, ""};
    if (iw == "#autocommit off") return {Statement::kAutocommitOff, ""};
    if (iw == "#disconnect_action commit") return {Statement::kDisconnectCommit, ""};
    if (iw == "#disconnect_action rollback") return {Statement::kDisconnectRollback, ""};
    if (iw == "#requests") return {Statement::kRequests, ""};
    return {Statement::kBadVerb, inner};
  }
  if (starts_with_word(iw, "drop table")) return {Statement::kDropTable, after_words(inner, 2)};
  return {Statement::kSql, inner};
}

// Items have the form kind:number or kind:number@database; malformed ones are skipped, and a later
// item overrides an earlier one of its kind. "exit:3,fail2:5@db" gives exit_at 3 and fail_at[2] 5
// for database db, but just exit_at 3 for another.
Faults read_faults(const char* setting, const std::string& database) {
  Faults f;
  if (!setting) return f;
  std::string all(setting);
  size_t from = 0;
  while (from <= all.size()) {
    size_t comma = all.find(',', from);
    if (comma == std::string::npos) comma = all.size();
    std::string s = all.substr(from, comma - from);
    from = comma + 1;
    const size_t at = s.find('@');
    if (at != std::string::npos) {
      if (s.substr(at + 1) != database) continue;
      s.resize(at);
    }
    const size_t colon = s.find(':');
    if (colon == std::string::npos) continue;
    char* end = nullptr;
    const long k = std::strtol(s.c_str() + colon + 1, &end, 10);
    // "exit:" leaves end at the terminator with k = 0, so the lower bound rejects it; a number too
    // big for long is clamped by strtol and falls to the upper bound.
    if (*end != '\0' || k < 1 || k > 1000000) continue;
    const std::string kind = s.substr(0, colon);
    if (kind == "exit") f.exit_at = static_cast<int>(k);
    else if (kind == "sleep") f.sleep_at = static_cast<int>(k);
    else if (kind == "post2") f.post2_at = static_cast<int>(k);
    else if (kind == "badaddr") f.badaddr_at = static_cast<int>(k);
    else if (kind == "kelvarn") f.kelvarn_at = static_cast<int>(k);
    else if (kind.size() == 5 && kind.compare(0, 4, "fail") == 0 && kind[4] >= '0' && kind[4] <= '8')
      f.fail_at[kind[4] - '0'] = static_cast<int>(k);
  }
  return f;
}

}  // namespace dbms
