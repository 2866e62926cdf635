// The digitizer's state query and the keypad number.
#include "dgsys/dgsys.h"
#include "mobase/base.h"
#include "mobase/mes.h"

// Answers two queries about the loaded digitizer description and reads a number typed on its
// keypad, one key request at a time.
int32_t VALDG(const int32_t& code) {
  if (code == 1) return dgcom.device_type;
  if (code == 2) return dgcom.release_wait != 0 ? 1 : 0;
  FATAL(Fstr("Invalid CODE (VALDG)"), -1);
}

void DGNUMB(int32_t& number) {
  const int32_t flush = 1;
  DGFLSH(flush);
  int32_t digits[9];
  int32_t n = 0;  // digits entered
  for (;;) {
    int32_t key = -2;
    DGKEY(key);
    if (key < 0) break;  // no key came: the request failed
    if (key < kKeyEnter) {
      char echo[1] = {static_cast<char>('0' + key)};
      MESSTR(Fstr(echo, 1), 1);
      digits[n++] = key;
      // The ninth digit ends the entry without Enter; the largest result, 999999999, still fits in
      // int32_t.
      if (n == 9) {
        MESBEL();
        break;
      }
    } else if (key == kKeyEnter) {
      break;
    } else if (n == 0) {
      MESBEL();
    } else {
      --n;
      const int32_t back = 1;
      MESBAK(back);
    }
  }
  PRMSTR(Fstr("* "), -1);
  number = 0;
  // Keys 4, 0, 7 build 4, 40, 407; an entry without digits leaves 0.
  for (int32_t i = 0; i < n; ++i) number = number * 10 + digits[i];
}
