morvane_fuzz_target(rpf SHORT 300 DEPS rasterfmt)
