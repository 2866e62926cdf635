// Test fixtures of TINs.
#include "tinfix.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tinio/edges.h"
#include "tinio/records.h"

namespace tinfix {

// Turns the line-based text of a fixture into a Desc and stores that Desc in an open TIN through
// the record calls; small helpers read, write and hex-dump whole files. Data runs from parse, or
// the ready-made square, to write. Node numbers in a Desc count from 1 and index its vectors
// unchecked, so they must name existing nodes. Neighbours are never given in the text: write
// derives them from sides that triangles share.
Desc parse(const std::string& text) {
  Desc d;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream w(line);
    std::string word;
    if (!(w >> word)) continue;
    if (word == "node") {
      Node n;
      std::string z;
      w >> n.x >> n.y >> z;
      // The word is compared first because std::stof throws on text that is not a number.
      n.z = z == "nodata" ? kTinNodataZ : std::stof(z);
      d.nodes.push_back(n);
    } else if (word == "tri") {
      std::array<int32_t, 3> t{};
      w >> t[0] >> t[1] >> t[2];
      d.triangles.push_back(t);
    } else if (word == "mark") {
      Mark m;
      w >> m.a >> m.b >> m.kind;
      d.marks.push_back(m);
    } else if (word == "mask") {
      // Reads numbers until the line ends, so several such lines add up.
      for (int32_t t; w >> t;) d.masked.push_back(t);
    } else if (word == "hull") {
      for (int32_t h; w >> h;) d.hull.push_back(h);
    } else if (word == "asgiven") {
      d.keep_order = true;
    } else {
      throw std::runtime_error("unknown line: " + line);
    }
  }
  return d;
}

Desc square() {
  return parse(
      "node 0 0 100\n"
      "node 0 10 110\n"
      "node 10 10 120\n"
      "node 10 0 105.5\n"
      "tri 1 2 3\n"
      "tri 1 3 4\n"
      "mark 1 3 3\n"
      "hull 1 2 3 4\n");
}

std::array<int32_t, 3> clockwise(const std::vector<Node>& nodes, std::array<int32_t, 3> t) {
  const Node &a = nodes[static_cast<size_t>(t[0] - 1)], &b = nodes[static_cast<size_t>(t[1] - 1)],
             &c = nodes[static_cast<size_t>(t[2] - 1)];
  // Positive for clockwise nodes: (0,0), (0,10), (10,10) give 10*0 - (-10)*10 = 100, and
  // exchanging the last two gives -100. Collinear nodes give 0 and keep their order.
  const double d = (c.x - a.x) * (b.y - c.y) - (b.x - c.x) * (c.y - a.y);
  if (d < 0) std::swap(t[1], t[2]);
  return t;
}

void write(TinContext* tin, const Desc& d) {
  const int32_t n = static_cast<int32_t>(d.nodes.size()), nt = static_cast<int32_t>(d.triangles.size());
  // Starts inverted so that the first node sets all four bounds; without nodes it is not copied to
  // the TIN.
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  float zmin = 0, zmax = 0;
  bool any = false;
  for (int32_t k = 1; k <= n; ++k) {
    const Node& p = d.nodes[static_cast<size_t>(k - 1)];
    double xy[2] = {p.x, p.y};
    TIN_PutXY(tin, k, xy);
    TIN_PutZ(tin, k, &p.z);
    box[0] = std::min(box[0], p.x);
    box[1] = std::min(box[1], p.y);
    box[2] = std::max(box[2], p.x);
    box[3] = std::max(box[3], p.y);
    // Nodes without a height still widen the box but stay out of the z range, which remains 0 to 0
    // if no node has one.
    if (p.z != kTinNodataZ) {
      zmin = any ? std::min(zmin, p.z) : p.z;
      zmax = any ? std::max(zmax, p.z) : p.z;
      any = true;
    }
  }
  // Each side of each triangle, by its two nodes: side k joins node k and the node before it.
  std::vector<std::array<int32_t, 3>> tri(d.triangles);
  if (!d.keep_order)
    for (auto& t : tri) t = clockwise(d.nodes, t);
  std::map<std::pair<int32_t, int32_t>, std::vector<TinEdgeRef>> sides;
  // The smaller node goes first, so both triangles of a side find the same entry whichever way
  // they run along it.
  auto key = [](int32_t a, int32_t b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
  for (int32_t t = 1; t <= nt; ++t) {
    const auto& v = tri[static_cast<size_t>(t - 1)];
    TIN_PutTriNodes(tin, t, v.data());
    for (int32_t s = 1; s <= 3; ++s) {
      const int32_t a = v[static_cast<size_t>(s - 1)], b = v[static_cast<size_t>((s + 1) % 3)];
      sides[key(a, b)].push_back({t, s});
    }
  }
  std::map<std::pair<int32_t, int32_t>, int32_t> kinds;
  // A later mark on the same edge replaces an earlier one.
  for (const Mark& m : d.marks) kinds[key(m.a, m.b)] = m.kind;
  // A second pass, since a side's neighbour is known only once every triangle has entered its
  // sides.
  for (int32_t t = 1; t <= nt; ++t) {
    const auto& v = tri[static_cast<size_t>(t - 1)];
    int32_t codes[3];
    for (int32_t s = 1; s <= 3; ++s) {
      const int32_t a = v[static_cast<size_t>(s - 1)], b = v[static_cast<size_t>((s + 1) % 3)];
      const auto it = kinds.find(key(a, b));
      const int32_t kind = it == kinds.end() ? kTinEdgeOrdinary : it->second;
      TinEdgeCode code = kind == kTinEdgeMark3 ? kTinHullMarked3 : kind == kTinEdgeMark4 ? kTinHullMarked4 : 0;
      // A side with no other triangle keeps its hull code. In the square, side 1 of triangle 1 and
      // side 2 of triangle 2 share key (1, 3), so each is coded with the other and the mark's
      // kind.
      for (const TinEdgeRef& r : sides[key(a, b)])
        if (r.triangle != t) code = TIN_MarkedCode(TIN_MakeEdgeCode(r.triangle, r.side), kind);
      codes[s - 1] = code;
    }
    TIN_PutTriEdges(tin, t, codes);
  }
  for (int32_t t : d.masked) TIN_SetMask(tin, t, 1);
  for (size_t i = 0; i < d.hull.size(); ++i) TIN_PutHullWord(tin, static_cast<int32_t>(i + 1), &d.hull[i]);
  tin->nodes = n;
  tin->triangles = nt;
  tin->boundary_nodes = static_cast<int32_t>(d.hull.size());
  tin->hull_nodes = static_cast<int32_t>(d.hull.size());
  if (n > 0) std::copy(box, box + 4, tin->box);
  tin->zmin = zmin;
  tin->zmax = zmax;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void spit(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so a later slurp sees the bytes.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string hexdump(const std::string& bytes) {
  std::string out;
  char b[32];
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::snprintf(b, sizeof b, "%04zx:", i);
    out += b;
    for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
      // Without the cast, a byte from 80 up could be sign-extended and print as eight digits.
      std::snprintf(b, sizeof b, " %02x", static_cast<unsigned char>(bytes[j]));
      out += b;
    }
    out += '\n';
  }
  return out;
}

}  // namespace tinfix
