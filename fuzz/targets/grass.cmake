morvane_fuzz_target(grass SHORT 3000 DEPS rasterfmt)
