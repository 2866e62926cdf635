morvane_fuzz_target(imgident SHORT 300 DEPS zemlib_imginf)
