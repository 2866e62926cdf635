# The client's readers of the database gateway's shared area.
morvane_fuzz_target(csaarea SHORT 20000 DEPS dbgateway programs_dbms)
