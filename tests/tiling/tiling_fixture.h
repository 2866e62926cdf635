// Helpers of the tiling tests: a fresh directory, scheme files written as they are (damaged
// ones too), a command's end caught, and point coverages with a weight item.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "klhome.h"
#include "mobase/mem.h"
#include "mobase/swap.h"
#include "mobase/vfile.h"
#include "tiling/scheme.h"
#include "zemfix/zemfix.h"

namespace tiltest {

struct Dir {
  klhome::Home home;  // the libraries, and a fresh directory
  std::string operator/(const std::string& name) const { return home / name; }
};

// A scheme file written word by word: magic, header (none when `header` is false), the bits
// of record 1 and `names` name records "tile_<n>".
inline void raw_scheme(const std::string& path, int32_t magic, const double* extent, int32_t level, int32_t nodes,
                       const std::vector<int32_t>& bits, int32_t names, bool header = true) {
  const int32_t u = VcreatC(path.c_str(), magic);
  if (header) {
    double e[4] = {extent[0], extent[1], extent[2], extent[3]};
    int32_t n[2] = {level, nodes}, words[10];
    SWD8NB(e, 4);
    SWI4NB(n, 2);
    std::memcpy(words, e, sizeof e);
    std::memcpy(words + 8, n, sizeof n);
    VheadwC(u, words, 10);
  }
  int32_t set = 0, st = 0;
  BITCRE(set, st);
  for (int32_t b : bits) BITSET(set, b, 1);
  bitwtrC(u, 1, set);
  BITCLS(set);
  for (int32_t t = 1; t <= names; ++t) {
    const std::string name = "tile_" + std::to_string(t) + "  ";
    std::vector<int32_t> rec((name.size() + 3) / 4, 0x20202020);
    std::memcpy(rec.data(), name.data(), name.size());
    VwritrC(u, t + 2, rec.data(), static_cast<int32_t>(rec.size()));
  }
  VcloseC(u);
}

// The kind of the command's end while the body runs (0 when it came back), and its last message.
inline int32_t ended(const std::function<void()>& body, std::string* message = nullptr) {
  int32_t kind = 0;
  klhome::messages_of([&] {
    try {
      body();
    } catch (const klhome::Ended& e) {
      kind = e.kind;
    }
  });
  if (message) *message = klhome::last_message();
  return kind;
}

// A double-precision point coverage "<ws>/<name>" of points (x, y, weight) with the item W.
inline std::string points(const std::string& ws, const std::string& name,
                          const std::vector<std::array<double, 3>>& pts) {
  std::string text = "coverage " + name + " double\n";
  for (size_t i = 0; i < pts.size(); ++i)
    text += "  label " + std::to_string(i + 1) + " at " + zemfix::num(pts[i][0]) + " " + zemfix::num(pts[i][1]) + "\n";
  text += "  table pat\n    item W 4 5 B\n    rows\n";
  for (const auto& p : pts) text += "      " + std::to_string(static_cast<int64_t>(p[2])) + "\n";
  text += "  end\nend\n";
  zemfix::build(zemfix::parse(text, name), ws);
  return ws + "/" + name;
}

}  // namespace tiltest
