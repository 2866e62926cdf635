// The server programs' reading of request 2's statements and of their fault setting.
#include <gtest/gtest.h>

#include "dbms/server.h"

namespace {

using dbms::Statement;

// Checks two parsers of the server programs against tables of fixed texts: parse_statement, which
// sorts a statement into a kind and a remaining text, and read_faults, which turns a setting into
// numbers for one database. The two tests share no state, and each row is judged independently.
TEST(DbmsStatement, VerbsAndSql) {
  struct Case {
    const char* text;
    Statement::Kind kind;
    // What remains after the recognised words: "[DROP  TABLE  owner.roads ]" leaves "owner.roads".
    // Plain SQL loses outer blanks and a closed pair of brackets, but "[unclosed" keeps its
    // bracket.
    const char* rest;
  } cases[] = {
      {"commit work", Statement::kCommit, ""},
      {"  COMMIT   Work ", Statement::kCommit, ""},
      {"rollback work", Statement::kRollback, ""},
      {"commit", Statement::kSql, "commit"},
      {"[#autocommit on]", Statement::kAutocommitOn, ""},
      {"[ #AutoCommit  OFF ]", Statement::kAutocommitOff, ""},
      {"[#disconnect_action commit]", Statement::kDisconnectCommit, ""},
      {"[#disconnect_action rollback]", Statement::kDisconnectRollback, ""},
      {"[#disconnect_action later]", Statement::kBadVerb, "#disconnect_action later"},
      {"[#something]", Statement::kBadVerb, "#something"},
      {"[drop table roads]", Statement::kDropTable, "roads"},
      {"[DROP  TABLE  owner.roads ]", Statement::kDropTable, "owner.roads"},
      {"[drop table]", Statement::kDropTable, ""},
      {"[droptable x]", Statement::kSql, "droptable x"},
      {"[insert into t values (1)]", Statement::kSql, "insert into t values (1)"},
      {" select * from t", Statement::kSql, "select * from t"},
      {"[unclosed", Statement::kSql, "[unclosed"},
      {"", Statement::kSql, ""},
  };
  for (const Case& c : cases) {
    const Statement s = dbms::parse_statement(c.text);
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.text, c.rest) << c.text;
  }
}

TEST(DbmsStatement, FaultSetting) {
  struct Case {
    const char* setting;
    const char* database;
    // Zero means the fault is not set, which is also the result for a malformed item such as
    // "sleep:x". An item with "@" counts for that database only: for "db",
    // "exit:2@other,sleep:5@db" gives exit_at 0 and sleep_at 5.
    int exit_at, sleep_at, post2_at, badaddr_at;
  } cases[] = {
      {nullptr, "db", 0, 0, 0, 0},
      {"exit:3", "db", 3, 0, 0, 0},
      {"sleep:1,post2:2,badaddr:4", "db", 0, 1, 2, 4},
      {"exit:2@other,sleep:5@db", "db", 0, 5, 0, 0},
      {"exit:0,sleep:x,post2:,bad:3,exit", "db", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const dbms::Faults f = dbms::read_faults(c.setting, c.database);
    EXPECT_EQ(f.exit_at, c.exit_at) << (c.setting ? c.setting : "-");
    EXPECT_EQ(f.sleep_at, c.sleep_at) << (c.setting ? c.setting : "-");
    EXPECT_EQ(f.post2_at, c.post2_at) << (c.setting ? c.setting : "-");
    EXPECT_EQ(f.badaddr_at, c.badaddr_at) << (c.setting ? c.setting : "-");
  }
}

}  // namespace
