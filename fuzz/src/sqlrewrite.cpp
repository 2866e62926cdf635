// Fuzz target: the server programs' reading of the statements request 2 carries: the verb
// parser, the lexer, the "?NAME" parameters rewritten to both back-ends' markers outside quotes
// and comments, the "for update of" clause, the shape of a select of one table and an insert's
// columns, a create table's storage text, and the declared types. The input is one statement.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/server.h"
#include "dbms/sqltext.h"
#include "dbms/types.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The "$n" markers of a rewritten text (words outside quotes and comments) all name a
// parameter; the text given had no "$" of its own.
void check_markers(const std::string& sql, size_t params) {
  std::vector<dbms::Token> t;
  std::string why;
  if (!dbms::tokenize(sql, t, why)) return;
  for (const dbms::Token& k : t) {
    if (k.kind != dbms::Token::kWord || k.text.size() < 2 || k.text[0] != '$') continue;
    const unsigned long v = std::strtoul(k.text.c_str() + 1, nullptr, 10);
    check(v >= 1 && v <= params);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  dbms::parse_statement(sql);
  std::vector<dbms::Token> tokens;
  std::string why;
  if (dbms::tokenize(sql, tokens, why)) {
    size_t last = 0;
    int depth = 0;
    for (const dbms::Token& t : tokens) {
      check(t.begin >= last && t.begin < t.end && t.end <= sql.size());
      last = t.end;
      if (t.kind == dbms::Token::kPunct && t.text == "(") ++depth;
      if (t.kind == dbms::Token::kPunct && t.text == ")") --depth;
      check(depth >= 0);
      if (t.kind == dbms::Token::kParameter) check(!t.text.empty() && sql[t.begin] == '?');
    }
    check(depth == 0);
  } else {
    check(!why.empty());
  }
  for (dbms::Markers m : {dbms::Markers::kNumbered, dbms::Markers::kDollar}) {
    dbms::Rewritten r;
    if (!dbms::rewrite(sql, m, r, why)) continue;
    check(r.select != r.insert);
    for (size_t i = 0; i < r.params.size(); ++i)
      for (size_t j = i + 1; j < r.params.size(); ++j) check(r.params[i] != r.params[j]);
    check(r.sql.size() <= sql.size() + 8 * r.params.size() + 8);
    if (r.one_table) check(!r.table.empty() && sql.find(r.table) != std::string::npos);
    if (r.plain_values) check(r.insert && r.columns.size() == r.params.size());
    if (m == dbms::Markers::kDollar && sql.find('$') == std::string::npos) check_markers(r.sql, r.params.size());
  }
  std::string stmt, storage;
  if (dbms::split_storage(sql, stmt, storage)) check(stmt.size() < sql.size());
  int16_t code = 0, width = 0;
  if (size < 200 && dbms::declared_type(sql, code, width)) {
    check(code >= 1 && code <= 17 && code != 11);
    check(width > 0);
  }
  double n = 0;
  std::string text;
  if (size < 64 && dbms::date_number(sql, n)) check(dbms::date_text(n, text));
  return 0;
}
