// Stacks as lists of layer grids: the layer names, the common cell size and box.
#include "mogridio/genstack.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "mobase/wsnames.h"
#include "mogridio/stack.h"

using namespace mogridio_impl;

namespace {

// The stack file's longest line: a grid name of the longest length and its line end.
constexpr std::size_t kLineMost = static_cast<std::size_t>(kMaxNameLength) + 2;

// The layer names of a stack, as grid paths; false when the stack file cannot be read or a
// line is no grid name.
bool read_layers(const char* name, std::vector<std::string>& layers) {
  layers.clear();
  std::string path;
  if (!name || !grid_path(name, path) || !StackExists(path.c_str())) return false;
  std::string file;
  // The newer file name is tried first, and the older one only when the newer cannot be opened.
  // The first file that opens decides the result, good or bad.
  for (int32_t names : {kNamesNew, kNamesPre}) {
    file = path + "/" + wsn_file(names, "stk");
    int fd = open_regular(file);
    if (fd < 0) continue;
    // From here the stream owns the descriptor, so fclose releases both; only a failed fdopen
    // leaves it to be closed by hand.
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
      ::close(fd);
      return false;
    }
    std::string dir, base;
    split_path(path, dir, base);
    bool ok = true;
    std::string line;
    int c;
    // Handles one finished line: blank lines and those whose first visible character is # are
    // skipped, others become a layer. In a stack in /w, "  Lakes " gives "/w/lakes", as grid_path
    // lower-cases the last component.
    auto take = [&]() {
      // Lets files with CR LF line ends be read too.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t a = line.find_first_not_of(" \t");
      if (a == std::string::npos || line[a] == '#') return;
      const std::size_t b = line.find_last_not_of(" \t");
      std::string n = line.substr(a, b - a + 1), grid;
      // Relative names start from the directory that holds the stack, not from the current
      // directory of the process.
      if (n[0] != '/') n = dir + "/" + n;
      if (!grid_path(n.c_str(), grid) || layers.size() >= static_cast<std::size_t>(kStackMaxLayers)) {
        ok = false;
        return;
      }
      layers.push_back(grid);
    };
    while (ok && (c = std::getc(f)) != EOF) {
      if (c == '\n') {
        take();
        line.clear();
      } else if (c == '\0' || line.size() >= kLineMost) {
        ok = false;
      } else {
        line.push_back(static_cast<char>(c));
      }
    }
    // The last line may lack its line end and still counts.
    if (ok && !line.empty()) take();
    // getc returns EOF for a read error as well, so the two are told apart here.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    if (!ok) set_cause(file + " is not a list of grid names");
    return ok;
  }
  return false;
}

}  // namespace

int32_t GenStackExists(const char* name) { return StackExists(name); }

int32_t GenStackNLayers(const char* name) {
  std::vector<std::string> layers;
  // 0 is a readable stack without layers; -1 is a stack that cannot be read.
  return read_layers(name, layers) ? static_cast<int32_t>(layers.size()) : -1;
}

// On success the caller owns the array and its strings and releases them with StackNamesFree. On
// failure the outputs that were given are null and 0.
int32_t GenStackNamesRead(const char* name, char*** names, int32_t* count) {
  if (names) *names = nullptr;
  if (count) *count = 0;
  std::vector<std::string> layers;
  if (!names || !count || !read_layers(name, layers)) return -1;
  // The extra entry keeps the request above zero bytes for an empty stack and leaves a null
  // pointer after the last name.
  char** out = static_cast<char**>(std::calloc(layers.size() + 1, sizeof(char*)));
  if (!out) return -1;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    out[i] = static_cast<char*>(std::malloc(layers[i].size() + 1));
    if (!out[i]) {
      // Only the first i names have been allocated at this point.
      StackNamesFree(out, static_cast<int32_t>(i));
      return -1;
    }
    std::memcpy(out[i], layers[i].c_str(), layers[i].size() + 1);
  }
  *names = out;
  *count = static_cast<int32_t>(layers.size());
  return 0;
}

void StackNamesFree(char** names, int32_t count) {
  if (!names) return;
  for (int32_t i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}

// Every layer is compared with the first, and cellsize is written only after all agree. With cells
// of 30 the tolerance is about 3e-8: 30.00000001 passes, 30.0000001 does not.
int32_t GenStackCellSize(const char* name, double cellsize[2]) {
  std::vector<std::string> layers;
  if (!cellsize || !read_layers(name, layers) || layers.empty()) return -1;
  GridHeader first;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    GridHeader h;
    if (read_header(layers[i], h) != 0) return -1;
    if (i == 0) {
      first = h;
    } else {
      // One cell size for every layer, to the rounding of a division.
      for (int k = 0; k < 2; ++k)
        if (std::fabs(h.cell[k] - first.cell[k]) > 1e-9 * std::max(h.cell[k], first.cell[k])) return -1;
    }
  }
  cellsize[0] = first.cell[0];
  cellsize[1] = first.cell[1];
  return 0;
}

// Intersects the layers' boxes: 0, 0, 100, 100 with 50, 20, 150, 80 gives 50, 20, 100, 80.
int32_t GenStackBnd(const char* name, double box[4]) {
  std::vector<std::string> layers;
  if (!box || !read_layers(name, layers) || layers.empty()) return -1;
  double common[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < layers.size(); ++i) {
    GridHeader h;
    if (read_header(layers[i], h) != 0) return -1;
    if (i == 0) {
      std::memcpy(common, h.box, sizeof common);
    } else {
      common[0] = std::max(common[0], h.box[0]);
      common[1] = std::max(common[1], h.box[1]);
      common[2] = std::min(common[2], h.box[2]);
      common[3] = std::min(common[3], h.box[3]);
    }
  }
  // Layers that only touch along an edge share no area and also give -2, with box left as it was.
  if (!(common[0] < common[2]) || !(common[1] < common[3])) return -2;
  std::memcpy(box, common, sizeof common);
  return 0;
}
