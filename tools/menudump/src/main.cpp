// menudump FILE...: prints each menu file's working area as the readers fill it; exit status 0
// when every file was read, 1 when one was refused, 2 for a wrong call.
#include <cstdio>
#include <iostream>
#include <string>

#include "menudump/menudump.h"
#include "mobase/base.h"

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fprintf(argc < 2 ? stderr : stdout,
                 "Usage: menudump MENU-FILE...\n"
                 "Reads each menu file (key, matrix, pulldown and sidebar of both layouts, tablet\n"
                 "and digitizer, forms as read and laid out for both display classes) through the\n"
                 "menu readers and prints what they read.\n");
    return argc < 2 ? 2 : 0;
  }
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    if (argc > 2) std::cout << "== " << argv[i] << "\n";
    menudump::start();
    if (menudump::dump(argv[i], std::cout) != 0) failed = 1;
    std::cout.flush();
  }
  return failed;
}
