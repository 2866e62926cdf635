# The function evaluator on lines the user wrote (qex/funsys).
morvane_fuzz_target(evaluator SHORT 20000 DEPS qex_funsys qex_aexit)
