// dbms: the SQL text of the client's statements as the server programs read it: a lexer that
// knows quoted literals, quoted names and comments; the "?NAME" parameters rewritten to the
// back-end's markers; the "for update of" clause; the shape of a select of one table; the
// column list of an insert; and the storage text that ends a create table.
#pragma once
#include <string>
#include <vector>

namespace dbms {

// One token of SQL text: a word (letters, digits, "_", "$", "#"), a quoted literal '...', a
// quoted name "...", a "?NAME" parameter, or one other character. Blanks and comments ("--" to
// the line's end, "/* */") lie between tokens.
struct Token {
  enum Kind { kWord, kLiteral, kQuotedName, kParameter, kPunct };
  Kind kind = kPunct;
  size_t begin = 0, end = 0;  // the token's bytes in the text
  std::string text;           // a word folded to lower case; a parameter's name as written;
                              // a literal's or quoted name's value with doubled quotes undone
  int depth = 0;              // parentheses open before it
};
// The tokens of a text: false (with the reason) for an unterminated literal, quoted name or
// comment, or a "?" without a name.
bool tokenize(const std::string& sql, std::vector<Token>& out, std::string& why);

// Parameter markers of the back-ends: "?NNN" (1-based, SQLite) or "$n" (PostgreSQL).
enum class Markers { kNumbered, kDollar };

// A select or an insert of the client made ready for a back-end.
struct Rewritten {
  std::string sql;                  // the text with the back-end's markers, without "for update of"
  std::vector<std::string> params;  // the parameters' names, each once, in the order of their markers
  bool for_update = false;          // the text ended in "for update of <columns>"
  bool select = false, insert = false;
  // A select of one table and nothing else (no join, alias, distinct, grouping, compound or
  // window): its rows can be written back. The table is the name as written (owner.table kept).
  bool one_table = false;
  std::string table;
  std::vector<std::string> columns;  // an insert's column list (names as written)
  // An insert whose values are exactly one parameter for each column, in the column order.
  bool plain_values = false;
};
// Rewrites a text that begins with "select" or "insert" (after blanks): false with the reason
// when it cannot be read.
bool rewrite(const std::string& sql, Markers markers, Rewritten& out, std::string& why);

// A create table followed by its storage text as one quoted literal ("create table t (a int)
// 'storage'"): the statement without the literal, and the literal's value. False, with the
// text untouched, when the text does not end so.
bool split_storage(const std::string& sql, std::string& statement, std::string& storage);

}  // namespace dbms
