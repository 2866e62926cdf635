morvane_fuzz_target(jfif SHORT 2000 DEPS rasterfmt)
