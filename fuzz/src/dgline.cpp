// Fuzz target: digitizer descriptions through the loader, read from a file as the
// device-interface initialiser reads them (and from the text, which must agree), and the
// device's lines through the record format and the key lookup of the loaded description.
// Input: parts separated by "\n--\n": the description, then the lines the device sends.
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "dgsys/dgsys.h"
#include "fuzz/harness.h"
#include "mobase/mes.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  static bool ready = false;
  if (!ready) {
    ready = true;
    const int32_t off = 1;
    MESOFF(off);
  }
  auto p = fuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  const std::string dir = fuzz::scratch() + "/dg", path = dir + "/tablet.dig";
  ::mkdir(dir.c_str(), 0700);
  fuzz::clear(dir);
  fuzz::put_or_special(path, p[0]);
  int32_t status = 9;
  DGLOAD(Fstr(path), status);
  const bool special = p[0] == fuzz::kSpecialZero || p[0] == fuzz::kSpecialFifo || p[0] == fuzz::kSpecialDirectory;
  check(status == 0 || status == -1);
  check(status == 0 || VALDG(1) == 0);
  if (!special && p[0].size() <= 64 * 1024) {
    const DigitizerDescription loaded = dgcom;
    int32_t line = -1;
    std::string why;
    check(dgload_text(p[0], line, why) == status);
    check(std::memcmp(&loaded, &dgcom, sizeof loaded) == 0);
    check(status == 0 || !why.empty());
  }
  if (status != 0) return 0;
  check(dgcom.key_count >= 0 && dgcom.key_count <= kDigitizerKeys);
  check(dgcom.x_scale != 0 && dgcom.y_scale != 0);
  for (int32_t s = 0; s < 6; ++s) check(dgcom.lengths[s] >= 0 && dgcom.lengths[s] <= 30);
  // A blank line is a record of the loaded format.
  char line[kDigitizerLine];
  char key[4];
  double rx = 0, ry = 0;
  std::memset(line, ' ', sizeof line);
  check(dgrecord(Fstr(line, kDigitizerLine), key, rx, ry) == 0);
  // The device's lines as the port keeps them: at most 32 characters, line ends dropped.
  const std::string_view lines = p.size() > 1 ? p[1] : std::string_view();
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = lines.size();
    const std::string_view l = lines.substr(at, end - at);
    at = end + 1;
    if (l.empty()) continue;
    std::memset(line, ' ', sizeof line);
    std::memcpy(line, l.data(), l.size() < sizeof line ? l.size() : sizeof line);
    const int32_t r = dgrecord(Fstr(line, kDigitizerLine), key, rx, ry);
    check(r == 0 || r == 1 || r == -1);
    if (r != 0) continue;
    int32_t code = 0;
    if (dgkeycode(key, code)) {
      bool listed = false;
      for (int32_t k = 0; k < dgcom.key_count; ++k) listed = listed || std::memcmp(dgcom.key_texts[k], key, 4) == 0;
      check(listed);
    }
  }
  return 0;
}
