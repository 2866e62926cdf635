// buildtrace: runs the topology builder on segments read from a text file and prints every
// arc written and every node made. Input lines: "x1 y1 x2 y2 value [sequence]" ('#' starts a
// comment); the sequence defaults to the segment's position from 0. Segments are oriented and
// ordered in sweep order first. Options: --brief (first and last point of each arc only).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "mobase/exit.h"
#include "mobase/mes.h"
#include "recorder.h"

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  int32_t status = 0;
  BASEINIT(status);
  MESIAM("BUILDTRACE");
  rec::install_exit();
  bool brief = false;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--brief")
      brief = true;
    else
      file = a;
  }
  std::ifstream in;
  if (!file.empty()) {
    in.open(file);
    if (!in) {
      std::fprintf(stderr, "buildtrace: cannot open %s\n", file.c_str());
      return 2;
    }
  }
  std::istream& src = file.empty() ? std::cin : in;
  std::vector<rec::Segment> segs;
  std::string line;
  int32_t lineno = 0;
  while (std::getline(src, line)) {
    ++lineno;
    if (auto h = line.find('#'); h != std::string::npos) line.erase(h);
    std::istringstream ls(line);
    rec::Segment s;
    if (!(ls >> s.near[0])) continue;
    if (!(ls >> s.near[1] >> s.far[0] >> s.far[1] >> s.value)) {
      std::fprintf(stderr, "buildtrace: bad line %d\n", lineno);
      return 2;
    }
    s.sequence = static_cast<int32_t>(segs.size());
    int32_t seq;
    if (ls >> seq) s.sequence = seq;
    segs.push_back(s);
  }
  rec::sort_input(segs);
  rec::install(std::move(segs));
  std::vector<rec::Node> nodes = rec::run();
  std::fputs(rec::listing(nodes, brief).c_str(), stdout);
  std::printf("completion: AOK\n");
  int32_t zero = 0;
  EXIT(zero);
}
