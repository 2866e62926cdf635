// dbpostgres: the DBMS server program of PostgreSQL databases.
#include "dbms/server.h"

int main(int argc, char** argv) { return dbms::serve(argc, argv, dbms::make_postgres_backend); }
