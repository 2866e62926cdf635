# Digitizer descriptions through the loader, and device lines through the record format and
# the key lookup (zemlib/dgsys).
morvane_fuzz_target(dgline SHORT 5000 DEPS zemlib_dgsys)
