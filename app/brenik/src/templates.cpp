// brenik_templates: makes the template tables of BRENIK from their item lists.
//
//   brenik_templates <template-directory> <list>...
//
// Each list "<name>.items" becomes the QIRO table "<name>" in the QIRO directory of the
// template directory (as ANAME kind -7 and INFPTH find "<template-directory>/<name>"),
// replacing a table of that name. A list holds one item a line (name, type, width, output
// width, decimals); blank lines and lines starting with "#" are skipped.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fstr.h"
#include "mobase/base.h"
#include "mofeat/feat.h"
#include "mofeat/qiro.h"

namespace {

struct ItemLine {
  std::string name;
  int32_t def[11];
};

bool read_list(const std::string& path, std::vector<ItemLine>& items) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "brenik_templates: cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::istringstream words(line);
    ItemLine it{};
    if (!(words >> it.name) || it.name[0] == '#') continue;
    int32_t d[4];
    std::string rest;
    if (!(words >> d[0] >> d[1] >> d[2] >> d[3]) || (words >> rest)) {
      std::fprintf(stderr, "brenik_templates: %s:%d: expected \"name type width output-width decimals\"\n",
                   path.c_str(), n);
      return false;
    }
    const int32_t def[11] = {d[0], d[1], d[2], d[3], 4, 0, -1, -1, -1, -1, 0};
    std::copy(def, def + 11, it.def);
    items.push_back(it);
  }
  return true;
}

bool make_table(const std::string& dir, const std::string& list) {
  std::string base = list.substr(list.rfind('/') + 1);
  const std::string suffix = ".items";
  if (base.size() <= suffix.size() || base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0) {
    std::fprintf(stderr, "brenik_templates: %s: not an item list (<name>.items)\n", list.c_str());
    return false;
  }
  std::vector<ItemLine> items;
  if (!read_list(list, items)) return false;
  std::string path = dir + "/" + base.substr(0, base.size() - suffix.size());
  Ftext<128> qdir;
  Ftext<8> word;
  Ftext<32> table;
  INFPTH(Fstr(path), qdir, word, table);
  int32_t handle = 0, st = 0;
  INFDEF(table, qdir, word, 0, handle, st);
  if (st != 0) {
    std::fprintf(stderr, "brenik_templates: cannot define %s (status %d)\n", path.c_str(), st);
    return false;
  }
  for (const ItemLine& it : items) {
    INFADI(handle, Fstr(it.name), Fstr(""), Fstr(""), it.def, mofeat::kAddLast, st);
    if (st != 0) {
      std::fprintf(stderr, "brenik_templates: %s: cannot add item %s (status %d)\n", list.c_str(),
                   it.name.c_str(), st);
      return false;
    }
  }
  INFCLS(handle);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: brenik_templates <template-directory> <list>...\n");
    return 2;
  }
  int32_t st = 0;
  BASEINIT(st);
  FEATINIT(st);
  for (int i = 2; i < argc; ++i)
    if (!make_table(argv[1], argv[i])) return 1;
  FEATEND(st);
  return 0;
}
