morvane_fuzz_target(adrg SHORT 5000 DEPS rasterfmt)
