// The PUNDRA program.
#include "mobase/base.h"
#include "pundra/pundra.h"

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  PUNDRA();
  return 0;
}
