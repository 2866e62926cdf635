// dbms: the request loop of a DBMS server program, started by the session as
// "<program> <server channel> <session key>".
#pragma once
#include <cstdint>
#include <string>

#include "dbms/backend.h"

namespace dbms {

// Serves requests of the session's area on the server channel of the command line until the
// disconnect request, the session's end or a failure of the semaphores. The exit value: 0 after
// a disconnect or the session's end, 2 for a bad command line, 3 when the area cannot be used.
int serve(int argc, char** argv, BackendFactory backend);

// A client statement, as request 2 carries it: "commit work", "rollback work", a bracketed
// server verb ("[#autocommit on|off]", "[#disconnect_action commit|rollback]",
// "[drop table T]", and the test verb "[#requests]"), the listing verbs "table" and "table T",
// the registration question "KELVARN T", or SQL (bare, or bracketed).
struct Statement {
  enum Kind { kCommit, kRollback, kAutocommitOn, kAutocommitOff, kDisconnectCommit, kDisconnectRollback,
              kDropTable, kSql, kBadVerb, kTables, kKelvarn, kRequests };
  Kind kind = kSql;
  std::string text;  // the SQL, the table of a drop, a listing or a question, or the verb not understood
};
Statement parse_statement(const std::string& text);

// The fault setting of the server programs, ZEM_DBMS_FAULT: settings joined by commas, each
// "<kind>:<k>" or "<kind>:<k>@<database>", k counting the requests a server receives from 1:
// "exit" ends the server at request k without a reply, "sleep" answers it after 6 seconds,
// "post2" announces its reply twice (the second time later), "badaddr" answers a statement with
// a column block outside its table channel (a fetch with more rows than its arrays hold);
// "fail<r>:<k>" fails the k-th request of code r (0-8) that the server receives, "kelvarn:<k>"
// answers the k-th "KELVARN T" question "registered". With "@<database>" only that database's
// server.
struct Faults {
  int exit_at = 0, sleep_at = 0, post2_at = 0, badaddr_at = 0;
  int fail_at[9] = {};
  int kelvarn_at = 0;
};
Faults read_faults(const char* setting, const std::string& database);

}  // namespace dbms
