morvane_fuzz_target(tiff SHORT 1500 DEPS rasterfmt)
