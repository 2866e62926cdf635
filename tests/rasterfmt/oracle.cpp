// Helpers of the raster-format tests: scratch directories and the open tools' answers.
#include "oracle.h"

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/fstr.h"
#include "mobase/mes.h"
#include "zemfix/zemfix.h"

namespace oracle {

// Runs outside tools through the shell, captures what they print and turns it into structs that a
// test can compare with the readers' results. The wrappers for gdalinfo, tiffdump and listgeo
// build a command with quoted() and pass it to run(); the JSON then goes to the zemfix parser,
// while the other two outputs are matched line by line with regular expressions. A gdalinfo run
// that fails is recorded as a test failure and gives an empty value, so the caller goes on and
// must cope with it. Scratch directories are made before each test and removed with their contents
// after it.
void ScratchTest::SetUp() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/rasterfmt_test.XXXXXX";
  std::vector<char> t(tmpl.begin(), tmpl.end());
  t.push_back('\0');
  ASSERT_NE(mkdtemp(t.data()), nullptr);
  dir_ = t.data();
}

void ScratchTest::TearDown() { std::filesystem::remove_all(dir_); }

void put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A fatal assertion leaves only the function it stands in, so after a failed write the caller
  // still goes on, with the failure recorded.
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string run(const std::string& command, int* status) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  // The count from fread, not a terminator, sets how much is appended, so zero bytes in the output
  // survive.
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  // pclose gives a wait status, not an exit code; a shell ended by a signal has no exit code and
  // is reported as -1.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

std::string quoted(const std::string& path) {
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: a'b becomes 'a'\''b'.
  for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool have(const char* tool, const char* package) {
  int status = 0;
  run(std::string("command -v ") + tool + " >/dev/null 2>&1", &status);
  if (status != 0) ADD_FAILURE() << tool << " (" << package << ") is missing; scripts/install-deps.sh installs it";
  return status == 0;
}

std::string last_message() {
  char text[512];
  int32_t n = 0;
  MESLST(Fstr(text), n);
  return std::string(text, static_cast<size_t>(n));
}

// ---- gdalinfo ---------------------------------------------------------------------------------

Json gdalinfo(const std::string& path, const std::string& options) {
  int status = 0;
  // The options go in unquoted so that they may hold several switches; warnings on standard error
  // are dropped to keep them out of the JSON.
  const std::string out = run("gdalinfo -json " + options + " " + quoted(path) + " 2>/dev/null", &status);
  if (status != 0) {
    ADD_FAILURE() << "gdalinfo cannot read " << path;
    return {};
  }
  try {
    return zemfix::parse_json(out, "gdalinfo " + path);
  } catch (const zemfix::Error& e) {
    ADD_FAILURE() << e.what();
    return {};
  }
}

const Json* member(const Json& j, const std::string& path) {
  // The walk stops at the first part that is absent, and an empty path gives j itself. The pointer
  // leads into j and lives no longer than it.
  const Json* at = &j;
  std::stringstream s(path);
  std::string part;
  while (at && std::getline(s, part, '/')) at = at->member(part);
  return at;
}

bool gdal_transform(const Json& info, ImageTransform* t) {
  const Json* gt = info.member("geoTransform");
  if (!gt || gt->items.size() != 6) return false;
  double g[6];
  for (int i = 0; i < 6; ++i) g[i] = gt->items[static_cast<size_t>(i)].number;
  t->a = g[1];
  t->b = g[2];
  t->d = g[4];
  t->e = g[5];
  // The centre of the first cell lies half a column and half a row in from the corner. With g[0] =
  // 100, g[1] = 2 and g[2] = 0, c is 101; with g[3] = 50, g[4] = 0 and g[5] = -2, f is 49.
  t->c = g[0] + g[1] / 2 + g[2] / 2;
  t->f = g[3] + g[4] / 2 + g[5] / 2;
  return true;
}

int32_t gdal_bits(const Json& info, int band) {
  const Json* bands = info.member("bands");
  if (!bands || band < 1 || static_cast<size_t>(band) > bands->items.size()) return 0;
  const Json& b = bands->items[static_cast<size_t>(band - 1)];
  // NBITS must be looked at first: GDAL gives a one-bit band the type Byte, which alone would read
  // as 8.
  if (const Json* nbits = member(b, "metadata/IMAGE_STRUCTURE/NBITS")) return std::stoi(nbits->text);
  const Json* type = b.member("type");
  if (!type) return 0;
  const std::string& t = type->text;
  if (t == "Byte" || t == "Int8") return 8;
  if (t == "UInt16" || t == "Int16") return 16;
  if (t == "UInt32" || t == "Int32" || t == "Float32") return 32;
  if (t == "Float64") return 64;
  return 0;
}

// ---- tiffdump ---------------------------------------------------------------------------------

namespace {

// tiffdump's ASCII text back into its characters.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    // Three octal digits make one byte: \101 gives 65, the letter A. The index then moves two
    // further, and the loop steps past the last digit. A shorter sequence such as \0 at the end
    // falls to the switch.
    if (c >= '0' && c <= '7' && i + 2 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out += static_cast<char>(std::stoi(s.substr(i, 3), nullptr, 8));
      i += 2;
    } else {
      switch (c) {
        case '0': out += '\0'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 'v': out += '\v'; break;
        default: out += c; break;
      }
    }
  }
  return out;
}

}  // namespace

Dump tiffdump(const std::string& path) {
  Dump d;
  // The -m limit is raised so that long arrays, such as strip offsets, are printed whole instead
  // of being cut off.
  const std::string out = run("tiffdump -m 1000000 " + quoted(path) + " 2>&1");
  std::stringstream s(out);
  std::string line;
  // The 0x is optional because C's %#x prints zero without it, as in the "next 0 (0)" of the last
  // directory.
  const std::regex dir_re(R"(^Directory \d+: offset (\d+) \((?:0x)?[0-9a-f]+\) next (\d+) \((?:0x)?[0-9a-f]+\))");
  // A tag is printed as name and number or, when it has no name, as number and hex, so either
  // group 1 or group 2 matches. "ImageWidth (256) SHORT (3) 1<512>" gives tag 256, type 3, count 1
  // and the values 512.
  const std::regex entry_re(R"(^(?:\S+ \((\d+)\)|(\d+) \(0x[0-9a-f]+\)) \S+ \((\d+)\) (\d+)<(.*)>$)");
  std::smatch m;
  while (std::getline(s, line)) {
    if (line.find("<big-endian>") != std::string::npos) d.big_endian = true;
    if (std::regex_search(line, m, dir_re)) {
      d.dirs.push_back({std::stoull(m[1]), std::stoull(m[2]), {}});
    } else if (!d.dirs.empty() && std::regex_match(line, m, entry_re)) {
      DumpEntry e;
      e.tag = static_cast<uint16_t>(std::stoul(m[1].matched ? m[1].str() : m[2].str()));
      e.type = static_cast<uint16_t>(std::stoul(m[3]));
      e.count = static_cast<uint32_t>(std::stoul(m[4]));
      const std::string values = m[5];
      if (e.type == 2) {
        e.bytes = unescape(values);
      } else {
        std::stringstream v(values);
        // strtod also takes hexadecimal words, and turns a word that is no number into 0.
        std::string word;
        while (v >> word) e.numbers.push_back(std::strtod(word.c_str(), nullptr));
      }
      d.dirs.back().entries.push_back(e);
    }
  }
  return d;
}

// ---- listgeo ----------------------------------------------------------------------------------

ListGeo listgeo(const std::string& path) {
  ListGeo g;
  const std::string out = run("listgeo -no_norm " + quoted(path) + " 2>&1");
  std::stringstream s(out);
  std::string line;
  const std::regex key_re(R"(^\s+(\w+GeoKey) \((\w+),(\d+)\): (.*)$)");
  const std::regex tag_re(R"(^\s+(ModelTiepointTag|ModelPixelScaleTag|ModelTransformationTag) \((\d+),(\d+)\):)");
  std::smatch m;
  std::vector<double>* numbers = nullptr;
  // A tag line announces how many lines of values follow: "ModelTiepointTag (2,3):" sets left to
  // 2, and the next two lines add six numbers to tiepoints. Those lines are taken before any
  // pattern is tried.
  int32_t left = 0;
  while (std::getline(s, line)) {
    if (numbers && left > 0) {
      std::stringstream v(line);
      double x;
      while (v >> x) numbers->push_back(x);
      --left;
      continue;
    }
    if (std::regex_search(line, m, tag_re)) {
      numbers = m[1] == "ModelTiepointTag" ? &g.tiepoints : m[1] == "ModelPixelScaleTag" ? &g.scale : &g.matrix;
      left = std::stoi(m[2]);
    } else if (std::regex_match(line, m, key_re)) {
      g.keys.push_back({m[1], m[2], std::stoi(m[3]), m[4]});
    }
  }
  return g;
}

// ---- Fixtures ---------------------------------------------------------------------------------

std::string fixture(const std::string& name) { return std::string(RASTERFMT_FIXTURES) + "/" + name; }

::testing::AssertionResult same_transform(const ImageTransform& ours, const ImageTransform& theirs, double tolerance) {
  const double a[6] = {ours.a, ours.d, ours.b, ours.e, ours.c, ours.f};
  const double b[6] = {theirs.a, theirs.d, theirs.b, theirs.e, theirs.c, theirs.f};
  for (int i = 0; i < 6; ++i) {
    // The floor of 1 makes the test absolute for small numbers and relative for large ones. At a
    // tolerance of 1e-9 a coordinate of 4500000 may differ by 0.0045, a cell size of 0.00025 by
    // 1e-9.
    const double scale = std::max({1.0, std::fabs(a[i]), std::fabs(b[i])});
    if (std::fabs(a[i] - b[i]) > tolerance * scale) {
      std::ostringstream msg;
      msg.precision(17);
      msg << "ours (A, D, B, E, C, F) = " << ours.a << ", " << ours.d << ", " << ours.b << ", " << ours.e << ", "
          << ours.c << ", " << ours.f << "; theirs = " << theirs.a << ", " << theirs.d << ", " << theirs.b << ", "
          << theirs.e << ", " << theirs.c << ", " << theirs.f;
      return ::testing::AssertionFailure() << msg.str();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace oracle
