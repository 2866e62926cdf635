# Kelvarn definition files, tiling-scheme files and qualified table names (zemlib/kllib,
# tiling, zemlib/wrksys).
morvane_fuzz_target(kldef SHORT 20000 DEPS zemlib_kllib zemlib_wrksys tiling)
