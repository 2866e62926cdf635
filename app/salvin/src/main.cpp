// The SALVIN program.
#include "mobase/base.h"
#include "salvin/salvin.h"

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  SALVIN();
  return 0;
}
