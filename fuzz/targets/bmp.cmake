morvane_fuzz_target(bmp SHORT 5000 DEPS rasterfmt)
