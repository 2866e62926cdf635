// Polygon fills against gdal_rasterize: 200 seeded self-crossing polygons, each in a 256 x 256
// cell of one large grid exported as GeoJSON (y flipped, so that the grid's rows run downwards
// like the layer's), burned by gdal_rasterize in its default mode (a cell whose centre is inside,
// even-odd). `Polygon` with the null pen must set exactly those cells.
//
// Why the two can be compared exactly: both decide by the cell's centre with the even-odd rule,
// and they differ only where a centre lies on an edge (each breaks that tie its own way). The
// vertices are integers and every edge joins vertices whose x + y differ in parity (even and
// odd alternate around the polygon, which needs an even number of vertices), so dx + dy is odd
// on every edge. A centre (i + 1/2, j + 1/2) on an edge would need t * dx and t * dy both to be
// halves, so 2 t dx odd and t (dx + dy) whole: but t (dx + dy) = (2 t dx) (dx + dy) / (2 dx) is
// odd over even, never whole. No centre lies on an edge, and flipping y keeps the parities.
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "child.h"
#include "layer.h"

using namespace w32test;

namespace {

class Gdal : public Layer {};

constexpr int kCell = 256, kColumns = 20, kRows = 10, kPolygons = kColumns * kRows;

bool proper_crossing(POINT a, POINT b, POINT c, POINT d) {
  auto side = [](POINT p, POINT q, POINT r) {
    long long v = static_cast<long long>(q.x - p.x) * (r.y - p.y) - static_cast<long long>(q.y - p.y) * (r.x - p.x);
    return (v > 0) - (v < 0);
  };
  return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

bool self_crossing(const std::vector<POINT>& p) {
  size_t n = p.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
      if (proper_crossing(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
    }
  return false;
}

// An even number of integer vertices in 0..256, x + y even and odd in turn, crossing itself.
std::vector<POINT> polygon(std::mt19937& gen) {
  std::uniform_int_distribution<int> half(2, 8), coord(0, kCell);
  for (;;) {
    std::vector<POINT> p(static_cast<size_t>(2 * half(gen)));
    for (size_t i = 0; i < p.size(); ++i) {
      POINT q{coord(gen), coord(gen)};
      if (((q.x + q.y) & 1) != static_cast<int>(i & 1)) q.y += q.y < kCell ? 1 : -1;
      p[i] = q;
    }
    if (self_crossing(p)) return p;
  }
}

TEST_F(Gdal, PolygonFillsTheCellsGdalRasterizeBurns) {
  if (std::system("command -v gdal_rasterize > /dev/null 2>&1") != 0)
    FAIL() << "gdal_rasterize is not installed (Debian package gdal-bin)";
  testchild::TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  std::mt19937 gen(56);
  std::vector<std::vector<POINT>> polys;
  for (int i = 0; i < kPolygons; ++i) polys.push_back(polygon(gen));
  const int width = kCell * kColumns, height = kCell * kRows;
  {
    std::ofstream json(dir / "polygons.geojson");
    json << "{\"type\":\"FeatureCollection\",\"features\":[\n";
    for (int i = 0; i < kPolygons; ++i) {
      int ox = kCell * (i % kColumns), oy = kCell * (i / kColumns);
      json << (i ? ",\n" : "") << "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
      const std::vector<POINT>& p = polys[static_cast<size_t>(i)];
      for (size_t k = 0; k <= p.size(); ++k) {
        const POINT& q = p[k % p.size()];
        json << (k ? "," : "") << "[" << q.x + ox << "," << height - (q.y + oy) << "]";
      }
      json << "]]}}";
    }
    json << "\n]}\n";
  }
  std::ostringstream cmd;
  cmd << "gdal_rasterize -q -burn 1 -ot Byte -of ENVI -te 0 0 " << width << " " << height << " -ts " << width << " "
      << height << " '" << dir / "polygons.geojson" << "' '" << dir / "burned.bin" << "'";
  ASSERT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
  std::optional<std::string> burned = testchild::read_file(dir / "burned.bin");
  ASSERT_TRUE(burned);
  ASSERT_EQ(burned->size(), static_cast<size_t>(width) * static_cast<size_t>(height));

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kCell, kCell);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  int mismatched = 0;
  for (int i = 0; i < kPolygons; ++i) {
    PatBlt(dc, 0, 0, kCell, kCell, WHITENESS);
    const std::vector<POINT>& p = polys[static_cast<size_t>(i)];
    ASSERT_TRUE(Polygon(dc, p.data(), static_cast<int>(p.size())));
    W32Picture pic = w32_bitmap_picture(bitmap);
    int ox = kCell * (i % kColumns), oy = kCell * (i / kColumns);
    int differ = 0, fx = -1, fy = -1;
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) {
        bool ours = pic.at(x, y) == 0;
        bool theirs = (*burned)[static_cast<size_t>(oy + y) * static_cast<size_t>(width) + static_cast<size_t>(ox + x)] != 0;
        if (ours != theirs && differ++ == 0) {
          fx = x;
          fy = y;
        }
      }
    if (differ) {
      ++mismatched;
      ADD_FAILURE() << "polygon " << i << " (" << p.size() << " vertices): " << differ << " cells differ, first (" << fx << ", "
                    << fy << ")";
    }
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  DeleteObject(bitmap);
  EXPECT_EQ(mismatched, 0);
}

}  // namespace
