// The TOVRAN program.
#include "mobase/base.h"
#include "tovran/tovran.h"

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  TOVRAN();
  return 0;
}
