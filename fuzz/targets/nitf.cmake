morvane_fuzz_target(nitf SHORT 2000 DEPS rasterfmt)
