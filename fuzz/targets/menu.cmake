# Menu files the user wrote, through every kind's reader and a form's menu bar (qex menus).
morvane_fuzz_target(menu SHORT 3000 DEPS tools_menudump)
