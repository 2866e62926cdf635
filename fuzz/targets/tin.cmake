# The TIN store on fuzzed component files (zemlib/tinio).
morvane_fuzz_target(tin SHORT 20000 DEPS zemlib_tinio)
