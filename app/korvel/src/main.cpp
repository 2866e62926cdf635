// The KORVEL program.
#include "korvel/korvel.h"
#include "mobase/base.h"

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  KORVEL();
  return 0;
}
