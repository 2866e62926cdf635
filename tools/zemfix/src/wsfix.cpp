// zemfix: what a workspace holds beside coverages, tables and grids: its file-name convention,
// TINs, map compositions, images with world files, erased tables, and the further files of a
// table in its QIRO directory. Every name comes from the base library's naming service.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "internal.h"
#include "mobase/wsnames.h"
#include "mofeat/qiro.h"
#include "mofeat/wrk.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  f.close();
  if (!f) throw Error("cannot write " + path);
}

void make_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) throw Error("cannot make the directory " + path + ": " + std::strerror(errno));
}

// A small image: one 8-bit grey cell, as a TIFF (uncompressed strip) or a BMP.
std::string image_bytes(const std::string& name) {
  std::string b;
  auto u16 = [&b](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
  auto u32 = [&b](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  if (name.compare(name.size() - 4, 4, ".bmp") == 0) {
    b = "BM";
    u32(58);  // file size: 14 + 40 + 4 (one row of one cell, padded to 4 bytes)
    u32(0);
    u32(54);
    u32(40);
    u32(1);
    u32(1);
    u16(1);
    u16(24);
    u32(0);
    u32(4);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    b.append("\x80\x80\x80\x00", 4);
    return b;
  }
  b = "II";
  u16(42);
  u32(8);  // the directory follows the header
  const uint16_t entries = 8;
  u16(entries);
  auto tag = [&](uint16_t t, uint16_t type, uint32_t count, uint32_t value) {
    u16(t);
    u16(type);
    u32(count);
    u32(value);
  };
  const uint32_t data = 8 + 2 + entries * 12 + 4;
  tag(256, 3, 1, 1);     // width
  tag(257, 3, 1, 1);     // length
  tag(258, 3, 1, 8);     // bits per sample
  tag(259, 3, 1, 1);     // no compression
  tag(262, 3, 1, 1);     // black is zero
  tag(273, 4, 1, data);  // strip offset
  tag(278, 3, 1, 1);     // rows per strip
  tag(279, 4, 1, 1);     // strip byte count
  u32(0);
  b.push_back('\x80');
  return b;
}

// The directory file of a QIRO directory in the feature library's layout: its records.
struct DirFile {
  std::string path;
  std::string bytes;
  int32_t names = kNamesNew;
};

DirFile read_dir(const std::string& qiro) {
  DirFile d;
  d.names = wsn_qiro(qiro);
  d.path = qiro + "/" + wsn_qiro_file(d.names);
  std::ifstream f(d.path, std::ios::binary);
  d.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (d.bytes.size() < 16 || (d.bytes.size() - 16) % 380 != 0) throw Error("cannot read " + d.path);
  return d;
}

// The record of a live table: its offset in the file and its file number.
size_t find_table(const DirFile& d, const std::string& table, int32_t& number) {
  for (size_t at = 16; at + 380 <= d.bytes.size(); at += 380) {
    const char* r = d.bytes.data() + at;
    std::string name(r, 32);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (r[63] != 0 || name != table) continue;
    number = std::atoi(std::string(r + 35, d.names == kNamesNew ? 4 : 3).c_str());
    return at;
  }
  throw Error("table " + table + " is not in " + d.path);
}

}  // namespace

void build_part(const WorkspacePart& p, const std::string& ws) {
  const int32_t names = wsn_workspace(ws);
  const std::string path = ws + "/" + p.name;
  switch (p.what) {
    case WorkspacePart::kConvention: {
      const int32_t want = p.pre70 ? kNamesPre : kNamesNew;
      int32_t flags = 0;
      WRKEXI(Fstr(ws), flags);
      if (flags & 1) {
        if (names != want) throw Error("the workspace " + ws + " holds the other file-name convention");
        return;
      }
      // The QIRO directory is set up in the session's convention: this one, for the call.
      const char* old = std::getenv("ZEM_NAMES");
      const std::string saved = old ? old : "";
      ::setenv("ZEM_NAMES", p.pre70 ? "PRE70" : "NEW", 1);
      int32_t st = 0;
      CREIFT(Fstr(ws + "/DUMMY"), st);
      if (old)
        ::setenv("ZEM_NAMES", saved.c_str(), 1);
      else
        ::unsetenv("ZEM_NAMES");
      if (st != 0) throw Error("cannot set up the QIRO directory of " + ws + ": CREIFT status " + std::to_string(st));
      return;
    }
    case WorkspacePart::kTin: {
      if (p.tin60 && names == kNamesNew) throw Error("tin " + p.name + ": 6.0 names exist in PRE-7.0 workspaces only");
      make_dir(path);
      const int32_t form = names == kNamesNew ? kTinNew : p.tin60 ? kTinPre60 : kTinPre61;
      for (int32_t c = 1; c <= kTinComponents; ++c) put_file(path + "/" + wsn_tin(c, form), "");
      return;
    }
    case WorkspacePart::kMapComp:
      make_dir(path);
      put_file(path + "/" + wsn_mapcomp(names), "");
      return;
    case WorkspacePart::kImage:
      put_file(path, image_bytes(p.name));
      if (p.world) {
        std::string text;
        for (double v : *p.world) {
          char line[64];
          std::snprintf(line, sizeof line, "%35.14f \n", v);
          text += line;
        }
        put_file(wsn_world(names, path), text);
      }
      return;
    case WorkspacePart::kStack:
      build_stack(p, ws);
      return;
    case WorkspacePart::kErase: {
      Ftext<128> dir;
      Ftext<8> word;
      Ftext<32> table;
      INFPTH(Fstr(path), dir, word, table);
      int32_t st = 0;
      INFERS(table, dir, word, st);
      if (st != 0) throw Error("cannot erase the table " + p.name + ": INFERS status " + std::to_string(st));
      return;
    }
  }
}

void build_table_files(const Table& t, const std::string& ws) {
  if (t.files.empty() && t.parts == 0 && t.external.empty()) return;
  const std::string qiro = ws + "/qiro";
  DirFile d = read_dir(qiro);
  int32_t number = 0;
  const size_t at = find_table(d, t.name, number);
  for (const auto& e : t.files) put_file(qiro + "/" + wsn_table_file(d.names, number, e), e + " of " + t.name + "\n");
  if (t.parts > 0) {
    put_file(qiro + "/" + wsn_table_file(d.names, number, "nit"), std::string(static_cast<size_t>(t.parts) * 144, '\0'));
    for (int32_t k = 1; k <= t.parts; ++k)
      for (char which : {'r', 'h', 'c', 'i'})
        put_file(qiro + "/" + wsn_index_part(d.names, number, k, which, t.long_parts && which != 'r'),
                 std::string(1, which) + std::to_string(k) + "\n");
  }
  if (!t.external.empty()) {
    // The record says that the data file holds the path of the table's data.
    d.bytes[at + 78] = 'X';
    d.bytes[at + 79] = 'X';
    put_file(d.path, d.bytes);
    std::string text = t.external;
    text.resize(128, ' ');
    put_file(qiro + "/" + wsn_table_file(d.names, number, "dat"), text);
  }
}

}  // namespace zemfix
