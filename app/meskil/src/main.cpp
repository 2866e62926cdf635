// The MESKIL program.
#include "meskil/meskil.h"
#include "mobase/base.h"

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  MESKIL();
  return 0;
}
