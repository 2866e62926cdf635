// Recording stand-ins for the topology builder's caller: a segment stream held in memory, an
// arc writer that records each finished arc, and the active-segment comparison.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rec {

struct Segment {
  double near[2];
  double far[2];
  int32_t value = 0;
  int32_t sequence = 0;
  int32_t near_flag = 0, far_flag = 0;
  int32_t side = 0;
  int32_t pair1[2] = {0, 0}, pair2[2] = {0, 0};
};

struct Arc {
  int32_t recno = 0;
  int32_t value = 0, from = 0, to = 0, left = 0, right = 0;
  std::vector<std::pair<double, double>> points;
  std::vector<int32_t> ancestry;  // the ancestor list, then |sequence|
};

struct Node {
  int32_t number = 0, value = 0, segments = 0;
};

struct Recorder {
  std::vector<Segment> input;  // in sweep order of their near points
  size_t next = 0;
  std::vector<Arc> arcs;
  int32_t komtre_report = 1;
  int32_t komtre_quiet = 0;
  int32_t komtre_crossed = 0;
};
extern Recorder recorder;

// Orients every segment (near point first in sweep order) and orders them by near point,
// keeping the given order among equal near points.
void sort_input(std::vector<Segment>& segments);

// Installs the stand-ins as the builder's hooks and clears what was recorded.
void install(std::vector<Segment> segments);

// Sets up the builder as the KORVEL worker does, runs the sweep to its end with match mode 0
// and the given point limit, releases the ancestor table, and returns the nodes (read before
// the node tables are finished).
std::vector<Node> run(int32_t maxpts = 500);

// The stand-ins themselves.
void inppek(double& x, double& y, int32_t& eof);
void inpget(int32_t& side, int32_t& sequence, int32_t& value, int32_t& near_flag, int32_t& far_flag,
            int32_t* pair1, int32_t* pair2, double* near_pt, double* far_pt);
void arcwrt(const int32_t& arc, const int32_t& left, const int32_t& right, const int32_t& side,
            const int32_t& sequence);
int32_t komtre(const int32_t& a, const int32_t& b);

// An exit routine for base slot 65 that prints the completion word before the process ends.
void install_exit();

// Shortest text that reads back to the same double.
std::string num(double v);
// The arcs and nodes as text, one line per arc and node (brief: only the first and last
// point of each arc).
std::string listing(const std::vector<Node>& nodes, bool brief);

}  // namespace rec
