// The BRENIK program.
#include "brenik/brenik.h"
#include "mobase/base.h"

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  BRENIK();
  return 0;
}
