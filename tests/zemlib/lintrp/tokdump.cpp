// Token dump: tokenises the replies on standard input and prints one line per token (class,
// length, text, integer value, real value) until the end of input.
#include <cstdio>
#include <string>

#include "lintrp/lnt.h"
#include "mobase/chr.h"

int main() {
  int32_t position = 0;
  while (true) {
    int32_t cls = 0, length = 0, integer = 0;
    double real = 0;
    LNTTOK(position, cls, prscmn.field(), length, integer, real);
    char r[64];
    int32_t rl = 0;
    CHRDBL(real, Fstr(r, 63), rl);
    std::printf("%6d %4d [%s] %d %.*s\n", cls, length, std::string(prscmn.text, static_cast<size_t>(length)).c_str(),
                integer, rl, r);
    if (cls == 10001) break;
    position = cls == 9999 ? 0 : 1;
  }
  return 0;
}
