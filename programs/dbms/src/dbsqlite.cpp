// dbsqlite: the DBMS server program of SQLite databases.
#include "dbms/server.h"

int main(int argc, char** argv) { return dbms::serve(argc, argv, dbms::make_sqlite_backend); }
