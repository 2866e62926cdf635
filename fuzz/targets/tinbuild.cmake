# The triangulation engine: points from fuzz bytes inserted one by one (zemlib/tinsys).
morvane_fuzz_target(tinbuild SHORT 5000 DEPS zemlib_tinsys tincheck)
