// LATTICE files: the header of a lattice of heights.
#include "mogridio/lattice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "internal.h"

using namespace mogridio_impl;

namespace {

// Reads the fixed 44-byte header of a lattice file, checks it, and keeps it in one process-wide
// table. latopnC fills the first free slot and hands out its index plus one, lathdrC copies fields
// from that slot, and latclsC frees it for a later open. The file is closed again before latopnC
// returns, so an open handle holds a table slot but no descriptor.
constexpr char kMark[4] = {'M', 'L', 'A', 'T'};
constexpr uint16_t kVersion = 1;
constexpr int64_t kHeaderBytes = 44;

struct LatticeHeader {
  int32_t columns = 0, rows = 0;
  float x = 0, y = 0, dx = 0, dy = 0, zmin = 0, zmax = 0, nodata = 0;
};

// The open lattices' headers, by handle - 1 (only the header of a lattice is read and kept).
struct LatticeBlock {
  std::array<bool, kLatticeMaxOpen> open{};
  std::array<LatticeHeader, kLatticeMaxOpen> header{};
};
LatticeBlock& lattices() {
  static LatticeBlock b;
  return b;
}

// Copies the bytes instead of casting the pointer, so the offset need not be aligned for T. The
// value is taken in the host's byte order.
template <typename T>
T get(const unsigned char* b, int off) {
  T v;
  std::memcpy(&v, b + off, sizeof v);
  return v;
}

// The size check wants 4 bytes per height: 10 columns by 5 rows need 244 bytes, as 200 / 4 / 10
// gives 5 rows, while 243 bytes give 4 and are refused. Extra bytes at the end are accepted. On
// false, h may be partly filled.
bool read_lattice_header(const char* path, LatticeHeader& h) {
  const int fd = open_regular(path);
  if (fd < 0) return false;
  unsigned char b[kHeaderBytes];
  struct stat st;
  const bool got = ::fstat(fd, &st) == 0 && ::read(fd, b, sizeof b) == static_cast<ssize_t>(sizeof b);
  ::close(fd);
  // A short read must fail first, before the buffer is compared. Bytes 6 and 7 are not examined.
  if (!got || std::memcmp(b, kMark, 4) != 0 || get<uint16_t>(b, 4) != kVersion) return false;
  h.columns = get<int32_t>(b, 8);
  h.rows = get<int32_t>(b, 12);
  h.x = get<float>(b, 16);
  h.y = get<float>(b, 20);
  h.dx = get<float>(b, 24);
  h.dy = get<float>(b, 28);
  h.zmin = get<float>(b, 32);
  h.zmax = get<float>(b, 36);
  h.nodata = get<float>(b, 40);
  for (float v : {h.x, h.y, h.dx, h.dy, h.zmin, h.zmax, h.nodata})
    if (!std::isfinite(v)) return false;
  // The heights must all be there; divided, so that no product of two counts can overflow.
  return h.columns > 0 && h.rows > 0 && h.dx > 0 && h.dy > 0 && st.st_size >= kHeaderBytes &&
         (st.st_size - kHeaderBytes) / 4 / h.columns >= h.rows;
}

}  // namespace

void latopnC(const char* path, int32_t* handle, int32_t* type, int32_t* status) {
  if (handle) *handle = 0;
  if (status) *status = -1;
  auto& b = lattices();
  std::size_t slot = 0;
  while (slot < b.open.size() && b.open[slot]) ++slot;
  LatticeHeader h;
  if (!path || !handle || !read_lattice_header(path, h)) {
    if (path) set_cause(std::string(path) + " is not a lattice");
    return;
  }
  // Tested after the file, so a bad file gives -1 even when the table is full.
  if (slot >= b.open.size()) {
    if (status) *status = -2;
    return;
  }
  b.open[slot] = true;
  b.header[slot] = h;
  *handle = static_cast<int32_t>(slot + 1);
  if (type) *type = kLatticeFloat;
  if (status) *status = 0;
}

int32_t lathdrC(int32_t handle, int32_t* columns, int32_t* rows, float* x, float* y, float* dx, float* dy,
                float* zmin, float* zmax) {
  auto& b = lattices();
  // The range test must precede the lookup, which would otherwise index outside the array. On -1
  // the outputs stay untouched.
  if (handle < 1 || handle > kLatticeMaxOpen || !b.open[static_cast<std::size_t>(handle - 1)]) return -1;
  const LatticeHeader& h = b.header[static_cast<std::size_t>(handle - 1)];
  if (columns) *columns = h.columns;
  if (rows) *rows = h.rows;
  if (x) *x = h.x;
  if (y) *y = h.y;
  if (dx) *dx = h.dx;
  if (dy) *dy = h.dy;
  if (zmin) *zmin = h.zmin;
  if (zmax) *zmax = h.zmax;
  return 0;
}

void latclsC(int32_t handle, int32_t* status) {
  auto& b = lattices();
  const bool ok = handle >= 1 && handle <= kLatticeMaxOpen && b.open[static_cast<std::size_t>(handle - 1)];
  // The header stays in place but unreachable until the slot is reused; the same handle number may
  // then name another lattice.
  if (ok) b.open[static_cast<std::size_t>(handle - 1)] = false;
  if (status) *status = ok ? 0 : -1;
}
