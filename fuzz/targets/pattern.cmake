morvane_fuzz_target(pattern SHORT 5000 DEPS graphics_win32_driver)
