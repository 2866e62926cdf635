// Test fixtures of TINs: a small text description of nodes, triangles, marks, mask and hull,
// written into an open TIN through the record accessors (triangles made clockwise, neighbours
// found from the shared sides), and dumps of TIN files.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tinio/context.h"

namespace tinfix {

struct Node {
  double x = 0, y = 0;
  float z = 0;
};
// A break-line mark of a kind (3 or 4) on the edge between two nodes.
struct Mark {
  int32_t a = 0, b = 0, kind = 3;
};
struct Desc {
  std::vector<Node> nodes;
  std::vector<std::array<int32_t, 3>> triangles;  // node numbers from 1, either orientation
  std::vector<Mark> marks;
  std::vector<int32_t> masked;                    // triangles
  std::vector<int32_t> hull;                      // hull-list words
  bool keep_order = false;                        // write the triangles as given (no reordering)
};

// Lines "node X Y Z" (Z "nodata" for none), "tri A B C", "mark A B KIND", "mask T ...",
// "hull W ...", "asgiven"; "#" starts a comment.
Desc parse(const std::string& text);
// The square of the file-set tests: nodes (0,0), (0,10), (10,10), (10,0), two clockwise
// triangles sharing the diagonal 1-3, which carries a kind-3 mark; hull sides code 0.
Desc square();
// Writes the description into the TIN (records from 1) and sets its counts, box and z range.
void write(TinContext* tin, const Desc& d);
// The clockwise triangle of three nodes (N2 and N3 exchanged when needed).
std::array<int32_t, 3> clockwise(const std::vector<Node>& nodes, std::array<int32_t, 3> t);

// The bytes of a file, and a hex dump of them (16 bytes a line, "offset: bytes").
std::string slurp(const std::string& path);
std::string hexdump(const std::string& bytes);
void spit(const std::string& path, const std::string& bytes);

}  // namespace tinfix
