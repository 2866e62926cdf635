# The TIN store on fuzzed component files (zemlib/tinio).
morvane_fuzz_target(tin SHORT 5000 DEPS zemlib_tinio)
