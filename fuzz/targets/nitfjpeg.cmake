morvane_fuzz_target(nitfjpeg SHORT 1000 DEPS rasterfmt)
