// The SQL text of the client's statements: lexer, parameter rewriting, the "for update of"
// clause, the shape of a select of one table, an insert's columns, a create table's storage.
#include "dbms/sqltext.h"
#include "base/text.h"

#include <cctype>
#include <string>

namespace dbms {

namespace {

bool word_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 128; }

using base::lower;

bool is(const Token& t, const char* word) { return t.kind == Token::kWord && t.text == word; }

// A quoted run from `i` (at the opening quote q): its end after the closing quote, and its
// value with doubled quotes undone. False when it does not close.
bool quoted(const std::string& s, size_t& i, char q, std::string& value) {
  for (++i; i < s.size(); ++i) {
    if (s[i] != q) {
      value.push_back(s[i]);
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == q) {
      value.push_back(q);
      ++i;
      continue;
    }
    ++i;
    return true;
  }
  return false;
}

}  // namespace

bool tokenize(const std::string& s, std::vector<Token>& out, std::string& why) {
  out.clear();
  int depth = 0;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t e = s.find("*/", i + 2);
      if (e == std::string::npos) {
        why = "a comment is not closed";
        return false;
      }
      i = e + 2;
      continue;
    }
    Token t;
    t.begin = i;
    t.depth = depth;
    if (c == '\'' || c == '"') {
      t.kind = c == '\'' ? Token::kLiteral : Token::kQuotedName;
      if (!quoted(s, i, static_cast<char>(c), t.text)) {
        why = c == '\'' ? "a quoted text is not closed" : "a quoted name is not closed";
        return false;
      }
    } else if (c == '?') {
      t.kind = Token::kParameter;
      ++i;
      while (i < s.size() && word_char(static_cast<unsigned char>(s[i]))) t.text.push_back(s[i++]);
      if (t.text.empty() || std::isdigit(static_cast<unsigned char>(t.text[0]))) {
        why = "a parameter must be written ?NAME";
        return false;
      }
    } else if (word_char(c)) {
      t.kind = Token::kWord;
      while (i < s.size() && word_char(static_cast<unsigned char>(s[i]))) t.text.push_back(s[i++]);
      t.text = lower(t.text);
    } else {
      t.kind = Token::kPunct;
      t.text = std::string(1, static_cast<char>(c));
      ++i;
      if (c == '(') ++depth;
      if (c == ')') {
        if (depth == 0) {
          why = "a \")\" has no \"(\"";
          return false;
        }
        t.depth = --depth;
      }
    }
    t.end = i;
    out.push_back(std::move(t));
  }
  if (depth != 0) {
    why = "a \"(\" is not closed";
    return false;
  }
  return true;
}

namespace {

// A table name from token k: a word or quoted name, optionally owner.name; the index after it.
bool table_name(const std::string& sql, const std::vector<Token>& t, size_t& k, std::string& name) {
  auto part = [&](size_t i) { return i < t.size() && (t[i].kind == Token::kWord || t[i].kind == Token::kQuotedName); };
  if (!part(k)) return false;
  size_t e = k + 1;
  if (e + 1 < t.size() && t[e].text == "." && t[e].kind == Token::kPunct && part(e + 1)) e += 2;
  name = sql.substr(t[k].begin, t[e - 1].end - t[k].begin);
  k = e;
  return true;
}

// Whether the tokens of a select from `k` on, after its table, keep it a select of that table
// alone: only a where, order by or limit clause may follow at the top level.
bool one_table_rest(const std::vector<Token>& t, size_t k, size_t end) {
  if (k < end && t[k].depth == 0 && t[k].kind != Token::kWord) return false;  // ",", "(" ...
  if (k < end && !(is(t[k], "where") || is(t[k], "order") || is(t[k], "limit"))) return false;
  for (size_t i = k; i < end; ++i) {
    if (t[i].depth != 0) continue;
    for (const char* w : {"union", "intersect", "except", "group", "having", "window", "join", "from"})
      if (is(t[i], w)) return false;
    if (t[i].kind == Token::kPunct && t[i].text == ";") return false;
  }
  return true;
}

}  // namespace

bool rewrite(const std::string& sql, Markers markers, Rewritten& out, std::string& why) {
  out = Rewritten{};
  std::vector<Token> t;
  if (!tokenize(sql, t, why)) return false;
  if (t.empty() || !(is(t[0], "select") || is(t[0], "insert"))) {
    why = "not a select or an insert";
    return false;
  }
  out.select = is(t[0], "select");
  out.insert = !out.select;
  size_t end = t.size();
  // "for update of c1, c2, ..." at the end of a select.
  if (out.select) {
    for (size_t i = 1; i + 2 < t.size(); ++i) {
      if (t[i].depth != 0 || !is(t[i], "for") || !is(t[i + 1], "update") || !is(t[i + 2], "of")) continue;
      size_t k = i + 3;
      bool list = false;
      while (k < t.size() && (t[k].kind == Token::kWord || t[k].kind == Token::kQuotedName)) {
        list = true;
        ++k;
        if (k < t.size() && t[k].kind == Token::kPunct && t[k].text == ",") ++k;
        else break;
      }
      if (list && k == t.size()) {
        out.for_update = true;
        end = i;
      }
      break;
    }
  }
  // The text with markers for the parameters, up to the end kept.
  const size_t stop = end < t.size() ? t[end].begin : sql.size();
  size_t copied = 0;
  for (size_t i = 0; i < end; ++i) {
    if (t[i].kind != Token::kParameter) continue;
    size_t n = 0;
    while (n < out.params.size() && out.params[n] != t[i].text) ++n;
    if (n == out.params.size()) out.params.push_back(t[i].text);
    out.sql += sql.substr(copied, t[i].begin - copied);
    out.sql += (markers == Markers::kNumbered ? "?" : "$") + std::to_string(n + 1);
    copied = t[i].end;
  }
  out.sql += sql.substr(copied, stop - copied);
  while (!out.sql.empty() && std::isspace(static_cast<unsigned char>(out.sql.back()))) out.sql.pop_back();
  if (out.select) {
    // select <list> from <table> [where ... | order ... | limit ...]
    size_t from = 1;
    while (from < end && !(t[from].depth == 0 && is(t[from], "from"))) ++from;
    if (from < end && !is(t[1], "distinct") && !is(t[1], "all")) {
      size_t k = from + 1;
      std::string name;
      if (table_name(sql, t, k, name) && one_table_rest(t, k, end)) {
        out.one_table = true;
        out.table = name;
      }
    }
  } else {
    // insert into <table> (c1, ...) values (...)
    size_t k = 1;
    if (k < end && is(t[k], "into")) ++k;
    std::string name;
    if (table_name(sql, t, k, name) && k < end && t[k].text == "(" && t[k].kind == Token::kPunct) {
      ++k;
      std::vector<std::string> cols;
      while (k < end && (t[k].kind == Token::kWord || t[k].kind == Token::kQuotedName)) {
        cols.push_back(sql.substr(t[k].begin, t[k].end - t[k].begin));
        ++k;
        if (k < end && t[k].kind == Token::kPunct && t[k].text == ",") ++k;
        else break;
      }
      if (k < end && t[k].kind == Token::kPunct && t[k].text == ")") {
        out.table = name;
        out.columns = std::move(cols);
        out.one_table = true;
        // values ( ?A , ?B ) and nothing after it
        size_t v = k + 1;
        bool plain = v + 1 < end && is(t[v], "values") && t[v + 1].text == "(" && t[v + 1].kind == Token::kPunct;
        v += 2;
        size_t n = 0;
        while (plain && v < end && t[v].kind == Token::kParameter) {
          ++n;
          ++v;
          if (v < end && t[v].kind == Token::kPunct && t[v].text == ",") ++v;
          else break;
        }
        plain = plain && v + 1 == end && t[v].text == ")" && n == out.columns.size() && n == out.params.size();
        out.plain_values = plain;
      }
    }
  }
  return true;
}

bool split_storage(const std::string& sql, std::string& statement, std::string& storage) {
  std::vector<Token> t;
  std::string why;
  if (!tokenize(sql, t, why) || t.size() < 5 || !is(t[0], "create") || !is(t[1], "table")) return false;
  const Token& last = t.back();
  const Token& close = t[t.size() - 2];
  if (last.kind != Token::kLiteral || close.kind != Token::kPunct || close.text != ")" || close.depth != 0) return false;
  statement = sql.substr(0, last.begin);
  while (!statement.empty() && std::isspace(static_cast<unsigned char>(statement.back()))) statement.pop_back();
  storage = last.text;
  return true;
}

}  // namespace dbms
