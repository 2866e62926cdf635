// World files: the probe order, the squeeze of 8.3 names, the writer in both workspace
// conventions (read back by gdalinfo), the transform queries and the transient table.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/fstr.h"
#include "imginf/dispatch.h"
#include "imginf/world.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

class World : public imgtest::Scratch {
 protected:
  ImageTransform read(const std::string& image) {
    ImageTransform t;
    t.c = -777;
    read_world_file(at(image).c_str(), &t);
    return t;
  }
};

using imgtest::kBmp8;

TEST_F(World, ProbeOrder) {
  struct C {
    const char* file;   // the world file present
    const char* other;  // a second one, later in the order
    double c;           // what is read: the first that opens decides
  } cases[] = {
      {"image.bpw", "image.bmpw", 1},       {"image.bpW", "image.bmpw", 1},
      {"image.bmpw", "image.bmp.world", 1}, {"image.bmpW", "image.bmp.world", 1},
      {"image.bmp.world", "", 1},           {"image.bmp.WORLD", "", 1},
  };
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    put(c.file, "1 0 0 -1 1 9\n");
    if (*c.other) put(c.other, "2 0 0 -2 2 9\n");
    EXPECT_EQ(read("image.bmp").c, c.c) << c.file;
  }
  // Five numbers fail without trying the next candidate.
  for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
  put("image.bpw", "1 0 0 -1 1\n");
  put("image.bmp.world", "2 0 0 -2 2 9\n");
  ImageTransform t;
  EXPECT_EQ(read_world_file(at("image.bmp").c_str(), &t), -1);
  // Numbers after the sixth are ignored; the separators are any white space.
  put("image.bpw", "1\t0 0\n-1\n\n5 6 7 8 junk");
  EXPECT_EQ(read_world_file(at("image.bmp").c_str(), &t), 1);
  EXPECT_EQ(t.f, 6);
  // A name without an extension: name + "w".
  put("plainw", "3 0 0 -3 0 0");
  EXPECT_EQ(read("plain").a, 3);
}

TEST_F(World, SqueezeAndNames) {
  struct C {
    const char* in;
    const char* out;
  } cases[] = {{"a.tifw", "a.tfw"}, {"a.TIFW", "a.TFW"}, {"a.jpgw", "a.jgw"}, {"a.bilW", "a.blW"},
               {"a.tfw", "a.tfw"},   {"a.tifx", "a.tifx"}, {"aw", "aw"},         {"a.b.cdefw", "a.b.cdefw"},
               {"d.x/aw", "d.x/aw"}};
  for (const auto& c : cases) {
    std::string n = c.in;
    world_name83(n);
    EXPECT_EQ(n, c.out) << c.in;
  }
  std::string found;
  EXPECT_EQ(read_world_plain(at("x.tif").c_str(), found), -1);
  EXPECT_EQ(found, at("x.tifw"));
  EXPECT_EQ(read_world_squeezed(at("x.tif").c_str(), found), -1);
  EXPECT_EQ(found, at("x.tfw"));
  put("x.tif.world", "1 0 0 -1 0 0");
  put("x.tfW", "1 0 0 -1 0 0");
  EXPECT_EQ(read_world_plain(at("x.tif").c_str(), found), 1);
  EXPECT_EQ(found, at("x.tif.world"));
  EXPECT_EQ(read_world_squeezed(at("x.tif").c_str(), found), 1);
  EXPECT_EQ(found, at("x.tfW"));
}

TEST_F(World, DefaultTransformBoxAndCellSize) {
  put("d.bmp", kBmp8);
  ImageTransform t;
  EXPECT_EQ(img_transform(kImageBmp, at("d.bmp").c_str(), &t), 1) << "a BMP without world file: the default";
  EXPECT_EQ(t.f, 1);
  double box[4];
  EXPECT_EQ(img_box(kImageBmp, at("d.bmp").c_str(), box), 1);
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{-0.5, -0.5, 1.5, 1.5}));
  // A rotated world file: the box of the four corners.
  put("d.bpw", "0.5 0.5 0.5 -0.5 10 20\n");
  EXPECT_EQ(img_box(kImageBmp, at("d.bmp").c_str(), box), 1);
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{9.5, 19.0, 11.5, 21.0}));
  double b2[4];
  EXPECT_EQ(img_transform(kImageBmp, at("d.bmp").c_str(), &t), 1);
  img_transform_box(2, 2, t, b2);
  EXPECT_EQ(std::vector<double>(b2, b2 + 4), std::vector<double>(box, box + 4));
  double dx = 0, dy = 0;
  EXPECT_EQ(img_cellsize(kImageBmp, at("d.bmp").c_str(), &dx, &dy), 1);
  EXPECT_EQ(dx, 0.5);
  EXPECT_EQ(dy, 0.5);
  EXPECT_EQ(img_box(-1, at("d.bmp").c_str(), box), -1);
  // Rotation: |B| or |D| above 0.001.
  for (auto [b, want] : {std::pair{0.0005, 0}, {0.002, 1}, {-0.002, 1}}) {
    ImageTransform r;
    r.b = b;
    int32_t rotated = 9;
    IMGISR(r, rotated);
    EXPECT_EQ(rotated, want) << b;
    r.b = 0;
    r.d = b;
    EXPECT_EQ(img_is_rotated(r), want) << b;
  }
}

TEST_F(World, WriterInBothConventionsReadByGdal) {
  struct C {
    const char* marker;  // the workspace's directory file
    const char* world;   // the name written
  } cases[] = {{"zem.dir", "scene.bpw"}, {"zemdr9", "scene.bmpw"}};
  const ImageTransform t{2.5, 0, 0, -2.5, 500000.25, 4100000.75};
  for (const auto& c : cases) {
    const std::string ws = at(c.marker[0] == 'z' && c.marker[3] == '.' ? "new" : "pre");
    fs::create_directories(ws + "/qiro");
    std::ofstream(ws + "/qiro/" + c.marker) << "";
    std::ofstream(ws + "/scene.bmp", std::ios::binary) << kBmp8;
    const std::string image = ws + "/scene.bmp";
    int32_t status = 9;
    IMGWWF(kImageBmp, Fstr(image), t, status);
    ASSERT_EQ(status, 0) << c.marker;
    ASSERT_TRUE(fs::exists(ws + "/" + c.world)) << c.world;
    ImageTransform back;
    EXPECT_EQ(read_world_file(image.c_str(), &back), 1);
    EXPECT_EQ(back.c, t.c);
    // gdalinfo reads the world file: its geotransform is the corner of the first cell.
    std::string out;
    if (std::FILE* p = ::popen(("gdalinfo -json '" + image + "' 2>/dev/null").c_str(), "r")) {
      char b[4096];
      size_t n;
      while ((n = std::fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
      ::pclose(p);
    }
    ASSERT_NE(out.find("\"geoTransform\""), std::string::npos) << "gdalinfo (gdal-bin) must read " << image;
    const size_t g = out.find('[', out.find("\"geoTransform\""));
    double v[6];
    ASSERT_EQ(std::sscanf(out.c_str() + g, "[ %lf , %lf , %lf , %lf , %lf , %lf", &v[0], &v[1], &v[2], &v[3], &v[4],
                          &v[5]),
              6)
        << out.substr(g, 200);
    EXPECT_DOUBLE_EQ(v[0], t.c - t.a / 2);
    EXPECT_DOUBLE_EQ(v[1], t.a);
    EXPECT_DOUBLE_EQ(v[3], t.f - t.e / 2);
    EXPECT_DOUBLE_EQ(v[5], t.e);
  }
  // A name of more than 128 characters is refused.
  int32_t status = 0;
  IMGWWF(kImageBmp, Fstr("/" + std::string(140, 'n')), t, status);
  EXPECT_EQ(status, -1);
}

TEST_F(World, FailedWriteKeepsTheOldFile) {
  fs::create_directories(at("ws/qiro"));
  std::ofstream(at("ws/qiro/zem.dir")) << "";
  put("ws/a.bmp", kBmp8);
  put("ws/a.bpw", "1 0 0 -1 7 7\n");
  // A directory that takes no new file: the temporary cannot be made, the old file stays.
  ::chmod(at("ws").c_str(), 0555);
  const bool can_write_anyway = ::access(at("ws").c_str(), W_OK) == 0;  // running as root
  ImageTransform t{9, 0, 0, -9, 0, 0};
  const int32_t r = write_world_file(at("ws/a.bmp").c_str(), t);
  ::chmod(at("ws").c_str(), 0755);
  if (!can_write_anyway) {
    EXPECT_EQ(r, -1);
    EXPECT_EQ(read("ws/a.bmp").c, 7);
  }
  // No temporaries are left beside it either way.
  int files = 0;
  for (const auto& e : fs::directory_iterator(at("ws"))) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
}

TEST_F(World, TransientTable) {
  img_eph_init();
  const ImageTransform a{1, 0, 0, -1, 10, 20}, b{2, 0, 0, -2, 30, 40};
  int32_t status = 9, found = 9;
  EPHSET(Fstr("img1"), a, status);
  EXPECT_EQ(status, 0);
  ImageTransform got;
  EPHGET(Fstr("img1   "), got, found);
  EXPECT_EQ(found, 1) << "names compare as blank-padded fields";
  EXPECT_EQ(got.c, 10);
  EPHOFF(Fstr("img1"));
  EPHGET(Fstr("img1"), got, found);
  EXPECT_EQ(found, 0);
  EPHSET(Fstr("img1"), b, status);
  EXPECT_EQ(img_eph_table.count, 1) << "a disabled entry is enabled again, not added";
  EPHGET(Fstr("img1"), got, found);
  EXPECT_EQ(got.c, 30);
  for (int i = 2; i <= kEphEntries; ++i) EPHSET(Fstr("img" + std::to_string(i)), a, status);
  EXPECT_EQ(status, 0);
  EPHSET(Fstr("one more"), a, status);
  EXPECT_EQ(status, 1) << "the table is full";
  EPHDEL(Fstr("img1"));
  EXPECT_EQ(img_eph_table.count, kEphEntries - 1);
  EPHGET(Fstr("img2"), got, found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(std::string(img_eph_table.entries[0].name, 4), "img2");
  // IMGWLD takes the table's transform before the image's own.
  put("t.bmp", kBmp8);
  const std::string name = at("t.bmp");
  EPHSET(Fstr(name), b, status);
  ImageTransform w;
  IMGWLD(kImageBmp, Fstr(name), w, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(w.c, 30);
  img_eph_init();
  IMGWLD(kImageBmp, Fstr(name), w, status);
  EXPECT_EQ(w.c, 0);
}

}  // namespace
