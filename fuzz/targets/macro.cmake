# Macros the user wrote, through the line engine with the directive handlers (qex/qex).
morvane_fuzz_target(macro SHORT 3000 DEPS qex_funsys qex_aexit)
