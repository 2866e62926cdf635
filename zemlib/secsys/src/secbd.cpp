// The section block.
#include <cstring>

#include "secsys/secsys.h"

SectionBlock seccmn;

void SECBD() { std::memset(&seccmn, 0, sizeof seccmn); }
