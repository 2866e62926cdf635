morvane_fuzz_target(bilhdr SHORT 5000 DEPS rasterfmt)
