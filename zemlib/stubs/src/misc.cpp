// Placeholders of the database disconnect and the program variables; the directory bridge.
#include "mobase/prog.h"
#include "stubs/misc.h"

void dbstb1(char*, int32_t) {}
void dbstb2(char*, char*) {}

void symstb1(const char*, int32_t* exists) {
  if (exists) *exists = 0;
}
void symstb2(const char*, char* value) {
  if (value) value[0] = '\0';
}
void symstb3(const char*, const char*) {}
void symstb4() {}
void symstb5(const char*) {}

int32_t dgetC(char* area, const int32_t& length) { return DGET(Fstr(area, length)); }
