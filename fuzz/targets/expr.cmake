# The expression engine on texts the user wrote (maker/mofeat).
morvane_fuzz_target(expr SHORT 20000 DEPS mofeat)
