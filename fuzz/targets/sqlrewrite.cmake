# The server programs' reading of the client's SQL: parameters, "for update of", verbs, storage.
morvane_fuzz_target(sqlrewrite SHORT 20000 DEPS programs_dbms)
