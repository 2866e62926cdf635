// Fuzz target: the argument stream as each of the six commands reads it (ARGRCV, the typed
// readers, the state blocks of the libraries, ARGEND), and as an arbitrary sequence of readers.
// Input: one byte that chooses the reader sequence (0 TOVRAN and PUNDRA, 1 MESKIL, 2 KORVEL,
// 3 SALVIN, 4 BRENIK, 5 arbitrary), then the stream file. For the arbitrary
// sequence a count byte and that many reader codes follow before the stream.
#include <cstdint>
#include <cstring>
#include <string>

#include "argsys/argsys.h"
#include "fuzz/harness.h"
#include "mobase/base.h"
#include "mobase/stream.h"

namespace {

void read_string(int32_t width) {
  std::string field(static_cast<size_t>(width), ' ');
  ARGRCH(Fstr(field.data(), width));
}

// TOVRAN, MESKIL and PUNDRA: mode, interpreter state unless mode 3, REL, six strings, and in
// mode 3 the cell size, the background (not MESKIL) and the grid settings.
void gridding(bool background) {
  int32_t mode = 0;
  ARGRIN(mode);
  if (mode != 3) ARGRQX();
  ARGRRE();
  for (int32_t w : {128, 42, 128, 42, 128, 128}) read_string(w);
  if (mode == 3) {
    double cell = 0;
    ARGRDB(cell);
    if (background) {
      int32_t b = 0;
      ARGRIN(b);
    }
    ARGRGR();
  }
}

void korvel() {
  read_string(128);
  read_string(128);
  for (int i = 0; i < 4; ++i) {
    int32_t v = 0;
    ARGRIN(v);
  }
  read_string(42);
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    ARGRDB(v);
  }
  read_string(128);
  ARGRGR();
}

void salvin() {
  read_string(128);
  read_string(128);
  read_string(42);
  ARGRGR();
}

void brenik() {
  for (int i = 0; i < 3; ++i) read_string(128);
}

// One reader by its code.
void reader(uint8_t code) {
  switch (code % 12) {
    case 0: {
      int32_t v = 0;
      ARGRIN(v);
      break;
    }
    case 1: {
      float v = 0;
      ARGRRL(v);
      break;
    }
    case 2: {
      double v = 0;
      ARGRDB(v);
      break;
    }
    case 3: read_string(1); break;
    case 4: read_string(42); break;
    case 5: read_string(320); break;
    case 6: {
      char buf[17];
      std::memset(buf, 'x', sizeof buf);
      argrchC(buf, static_cast<int32_t>(sizeof buf));
      if (std::memchr(buf, '\0', sizeof buf) == nullptr) __builtin_trap();
      break;
    }
    case 7: ARGRGR(); break;
    case 8: ARGRQX(); break;
    case 9: ARGRRE(); break;
    case 10: {
      int32_t v = 0;
      argrinC(&v);
      break;
    }
    default: {
      float v = 0;
      argrrlC(&v);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  static std::string base;
  if (base.empty()) {
    base = fuzz::scratch() + "/zem1";
    static std::string program = "argstream_fuzz";
    static char* argv[] = {program.data(), base.data(), nullptr};
    BASEARGS(2, argv);
  }
  if (size < 1) return 0;
  const uint8_t shape = data[0] % 6;
  size_t at = 1;
  std::string codes;
  if (shape == 5) {
    size_t n = size > 1 ? data[1] % 33 : 0;
    at = 2 + n < size ? 2 + n : size;
    codes.assign(reinterpret_cast<const char*>(data) + (size > 1 ? 2 : 1), at - (size > 1 ? 2 : 1));
  }
  fuzz::put(base + ".arg", std::string_view(reinterpret_cast<const char*>(data) + at, size - at));
  fuzz::guarded([&] {
    ARGRCV();
    switch (shape) {
      case 0: gridding(true); break;  // TOVRAN, PUNDRA
      case 1: gridding(false); break;  // MESKIL
      case 2: korvel(); break;
      case 3: salvin(); break;
      case 4: brenik(); break;
      default:
        for (char c : codes) reader(static_cast<uint8_t>(c));
        break;
    }
    ARGEND();
  });
  SCLOSE();
  return 0;
}
