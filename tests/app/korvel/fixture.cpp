// Fixtures of the vectoriser tests.
#include "fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "mobase/base.h"
#include "mogridio/grid.h"
#include "mogridio/gwrite.h"

namespace kvt {

ScratchDir::ScratchDir() {
  std::string tmpl = "/tmp/korvel-vec-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<int32_t> cells_of(const std::vector<std::string>& rows) {
  std::vector<int32_t> v;
  for (const std::string& row : rows)
    for (char ch : row) {
      if (ch == '.')
        v.push_back(0);
      else if (ch == '#')
        v.push_back(1);
      else if (ch == '-')
        v.push_back(kGridEmptyInt);
      else if (ch == 'n')
        v.push_back(-3);
      else if (ch >= '0' && ch <= '9')
        v.push_back(ch - '0');
      else
        throw std::invalid_argument("bad cell character");
    }
  return v;
}

void write_grid(const std::string& name, int32_t rows, int32_t cols, const std::vector<int32_t>& values,
                double cell, double x, double y) {
  int32_t status = 0;
  BASEINIT(status);
  ginitC();
  const double box[4] = {x, y, x + cols * cell, y + rows * cell};
  int32_t h = 0;
  if (ggrcrtC(&h, name.c_str(), kGridInteger, box, cell) != 0) throw std::runtime_error("ggrcrtC failed");
  for (int32_t r = 0; r < rows; ++r)
    if (ggrwrtC(h, kGridInteger, cols, values.data() + static_cast<size_t>(r) * cols, r + 1) != 0)
      throw std::runtime_error("ggrwrtC failed");
  if (gclsvtC(h, 0) != 0) throw std::runtime_error("gclsvtC failed");
}

void write_grid(const std::string& name, const std::vector<std::string>& rows, double cell) {
  write_grid(name, static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows.at(0).size()), cells_of(rows),
             cell);
}

void write_float_grid(const std::string& name, const std::vector<std::string>& rows) {
  int32_t status = 0;
  BASEINIT(status);
  ginitC();
  const int32_t nr = static_cast<int32_t>(rows.size()), nc = static_cast<int32_t>(rows.at(0).size());
  const double box[4] = {0, 0, static_cast<double>(nc), static_cast<double>(nr)};
  int32_t h = 0;
  if (ggrcrtC(&h, name.c_str(), kGridFloat, box, 1.0) != 0) throw std::runtime_error("ggrcrtC failed");
  const std::vector<int32_t> v = cells_of(rows);
  for (int32_t r = 0; r < nr; ++r) {
    std::vector<float> row;
    for (int32_t c = 0; c < nc; ++c) {
      const int32_t x = v[static_cast<size_t>(r) * nc + c];
      row.push_back(x == kGridEmptyInt ? kGridEmptyFloat : static_cast<float>(x) + 0.5f);
    }
    if (ggrwrtC(h, kGridFloat, nc, row.data(), r + 1) != 0) throw std::runtime_error("ggrwrtC failed");
  }
  if (gclsvtC(h, 0) != 0) throw std::runtime_error("gclsvtC failed");
}

namespace {

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) {
    if (ch == '\'')
      q += "'\\''";
    else
      q += ch;
  }
  return q + "'";
}

}  // namespace

Run vecdump(const std::vector<std::string>& args, const std::string& budget) {
  std::string cmd = "env -u KORVEL_BAND_BUDGET ";
  if (!budget.empty()) cmd += "KORVEL_BAND_BUDGET=" + quote(budget) + " ";
  cmd += quote(std::string(MORVANE_BIN_DIR) + "/vecdump");
  for (const std::string& a : args) cmd += " " + quote(a);
  Run run;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("popen failed");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  const int st = pclose(p);
  run.exit_value = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

namespace {

bool segment_line(const std::string& line, Segment& s) {
  std::istringstream in(line);
  std::string rest;
  if (!(in >> s.from[0] >> s.from[1] >> s.to[0] >> s.to[1] >> s.value >> s.sequence)) return false;
  return !(in >> rest);
}

}  // namespace

std::vector<Segment> segments_of(const std::string& out) {
  std::vector<Segment> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Segment s;
    if (segment_line(line, s)) v.push_back(s);
  }
  return v;
}

std::vector<std::string> messages_of(const std::string& out) {
  std::vector<std::string> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Segment s;
    if (!segment_line(line, s)) v.push_back(line);
  }
  return v;
}

std::string without_sequence(const std::string& out) {
  std::string r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Segment s;
    if (!segment_line(line, s)) continue;
    r += line.substr(0, line.rfind(' ')) + "\n";
  }
  return r;
}

}  // namespace kvt
