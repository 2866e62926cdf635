// The device-interface block.
#include <cstring>

#include "dgsys/dgsys.h"
#include "dvisys/dvisys.h"
#include "mobase/stream.h"
#include "mobase/textfn.h"

// Holds the device block, gives it its start values and hands it out. DVIBD fills it, then loads
// the digitizer description and resets the digitizer transformation. DVISND writes the block whole
// to the session stream, while DVISIZ and DVIPOS copy out selected words.
DeviceBlock dvicmn;

void DVIBD() {
  DeviceBlock& b = dvicmn;
  for (double& v : b.d) v = 0.0;
  b.d[0] = 1.0;  // words 1-2
  b.d[3] = 1.0;  // words 7-8
  for (int32_t& v : b.w) v = 0;
  b.word(18) = 1;
  b.word(20) = 1;
  b.word(21) = 2;
  b.word(22) = 1;
  b.word(23) = 1;
  b.word(24) = 1;
  b.word(28) = -1;
  b.word(29) = -1;
  b.word(32) = -99999;
  std::memset(b.names, ' ', sizeof b.names);
  // The digitizer, when the setting names its description; without it there is none.
  if (const char* description = VELK_getenv("ZEM_DIGITIZER"); description != nullptr && *description != '\0') {
    int32_t status = 0;
    DGLOAD(Fstr(description), status);
  }
  // Runs whatever status the load left, so the transformation starts as the identity with or
  // without a digitizer.
  DGTRST();
}

void DVISND() {
  int32_t words[37];
  // The eight doubles go out as raw bits, two words each, so the integers start at index 16.
  std::memcpy(words, dvicmn.d, sizeof dvicmn.d);
  std::memcpy(words + 16, dvicmn.w, sizeof dvicmn.w);
  SWRITE(37, words);
  for (auto& name : dvicmn.names) {
    int32_t buf[128 / 4 + 1];
    int32_t nbytes = 0;
    CHRSTR(Fstr(name, 128), 128, buf, nbytes);
    SWRITE(32, buf);
  }
}

void DVISIZ(int32_t* size, int32_t& status) {
  size[0] = dvicmn.word(24);
  size[1] = dvicmn.word(25);
  size[2] = dvicmn.word(26);
  status = dvicmn.word(27);
}

void DVIPOS(int32_t* pos) {
  const int order[7] = {32, 30, 31, 33, 34, 35, 36};
  for (int i = 0; i < 7; ++i) pos[i] = dvicmn.word(order[i]);
}
