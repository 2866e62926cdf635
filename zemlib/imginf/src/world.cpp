// World files (the six numbers beside an image), the default transform, the queries built on
// an image's transform and the transient table of transforms that take precedence.
#include "imginf/world.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imginf/dispatch.h"
#include "mobase/chr.h"
#include "mobase/wsnames.h"
#include "mofeat/box.h"
#include "rasterfmt/companion.h"

namespace {

// The most bytes a world file may hold: six numbers a line and what follows them.
constexpr size_t kWorldFileBytes = 65536;

// Reads six numbers from the file: 1, or -1 (also for a file that does not open, or is no
// regular file of at most kWorldFileBytes).
int32_t read_six(const std::string& name, ImageTransform* t, bool* opened) {
  *opened = false;
  const RasterText f = raster_open_text(name.c_str(), kWorldFileBytes);
  if (!f) return -1;
  *opened = true;
  double v[6];
  // %lf skips white space, line breaks included, so the numbers need not stand one to a line;
  // whatever follows the sixth is not looked at.
  const int n = std::fscanf(f.get(), "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  if (n != 6) return -1;
  // The values fill the struct in the order its members are declared, which has to agree with the
  // a, d, b, e, c, f order that write_world_file prints. With fewer than six numbers the caller's
  // transform is left as it was.
  if (t) *t = ImageTransform{v[0], v[1], v[2], v[3], v[4], v[5]};
  return 1;
}

// Tries the candidates in order; the first that opens decides.
int32_t first_world(const std::vector<std::string>& names, ImageTransform* t, std::string* found) {
  for (const std::string& n : names) {
    bool opened = false;
    const int32_t r = read_six(n, t, &opened);
    // A file that opens but lacks six numbers ends the search with -1: no later candidate is tried
    // in its place, and found is not set here.
    if (opened) {
      if (found && r > 0) *found = n;
      return r;
    }
  }
  return -1;
}


}  // namespace

void world_name83(std::string& name) { name = wsn_squeeze(name); }

int32_t read_world_file(const char* image, ImageTransform* transform) {
  if (!image) return -1;
  const std::string i = image;
  // The squeezed names first, then the plain ones.
  std::vector<std::string> names = wsn_world_candidates(kNamesNew, i);
  for (std::string& n : wsn_world_candidates(kNamesPre, i)) names.push_back(std::move(n));
  return first_world(names, transform, nullptr);
}

int32_t read_world_plain(const char* image, std::string& found) {
  const std::string i = image ? image : "";
  ImageTransform t;
  if (first_world(wsn_world_candidates(kNamesPre, i), &t, &found) > 0) return 1;
  found = wsn_world(kNamesPre, i);
  return -1;
}

int32_t read_world_squeezed(const char* image, std::string& found) {
  const std::string i = image ? image : "";
  ImageTransform t;
  if (first_world(wsn_world_candidates(kNamesNew, i), &t, &found) > 0) return 1;
  found = wsn_world(kNamesNew, i);
  return -1;
}

int32_t img_default_transform(int32_t rows, int32_t, ImageTransform* transform) {
  if (transform) *transform = image_default_transform(rows);
  return 1;
}

int32_t write_world_file(const char* image, const ImageTransform& t) {
  if (!image || !*image) return -1;
  // The workspace's convention names the file: squeezed in a NEW workspace.
  const std::string name = wsn_world(is83workspaceC(image) ? kNamesNew : kNamesPre, image);
  // Written beside the old file and renamed over it: a failed write keeps the old one.
  std::string temp = name + ".XXXXXX";
  // mkstemp fills in the X characters in place, hence the writable buffer. The temporary file
  // shares the target's directory because rename works only within one file system.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return -1;
  // The new file keeps the old one's permissions (a new one is readable by all).
  struct stat old;
  ::fchmod(fd, ::stat(name.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(temp.c_str());
    return -1;
  }
  bool ok = true;
  for (double v : {t.a, t.d, t.b, t.e, t.c, t.f}) ok = ok && std::fprintf(f, "%35.14f \n", v) > 0;
  // Each call stands left of && so that it runs even after an earlier failure; fclose must run to
  // release the stream and its descriptor. Flushing and syncing come before the rename, so the
  // final name is not given to contents still waiting to be written.
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  // rename replaces the target in one step, so a reader finds either the old file or the complete
  // new one.
  if (!ok || std::rename(temp.c_str(), name.c_str()) != 0) {
    ::unlink(temp.c_str());
    return -1;
  }
  return 1;
}

// The limit is absolute, in the transform's own units, and strict: a term of 0.001 counts as no
// rotation, 0.002 or -0.002 as rotation.
int32_t img_is_rotated(const ImageTransform& t) { return std::fabs(t.b) > 0.001 || std::fabs(t.d) > 0.001 ? 1 : 0; }

int32_t img_transform_box(int32_t rows, int32_t columns, const ImageTransform& t, double box[4]) {
  // Pixel centres lie on whole numbers, so the outer edges are half a pixel further out. For 4
  // columns, 2 rows and a=1, b=0, c=0, d=0, e=-1, f=1 the corners span x from -0.5 to 3.5 and y
  // from -0.5 to 1.5.
  const double cs[4] = {-0.5, columns - 0.5, columns - 0.5, -0.5}, rs[4] = {-0.5, -0.5, rows - 0.5, rows - 0.5};
  for (int i = 0; i < 4; ++i) {
    const double x = t.a * cs[i] + t.b * rs[i] + t.c, y = t.d * cs[i] + t.e * rs[i] + t.f;
    // The first corner sets all four limits, so box needs no starting values; testing every corner
    // keeps the result right for rotated images and for a negative e.
    if (i == 0 || x < box[0]) box[0] = x;
    if (i == 0 || y < box[1]) box[1] = y;
    if (i == 0 || x > box[2]) box[2] = x;
    if (i == 0 || y > box[3]) box[3] = y;
  }
  return 1;
}

// ---- Fixed-field side ----------------------------------------------------------------------

void IMGISR(const ImageTransform& transform, int32_t& rotated) { rotated = img_is_rotated(transform); }

void IMGWLD(const int32_t& code, Fstr name, ImageTransform& transform, int32_t& status) {
  status = 0;
  int32_t found = 0;
  EPHGET(name, transform, found);
  // An enabled entry in the transient table settles the matter: status stays 0, and neither the
  // code nor the image is consulted.
  if (found) return;
  ImageTransform t;
  IMGTRN(code, name, LENCHR(name), t, status);
  if (status == 0) transform = t;
}

void IMGBOX(const int32_t& code, Fstr name, double box[4], int32_t& status) {
  if (code < 0) {
    status = -1;
    return;
  }
  int32_t rows = 0, columns = 0;
  IMGSIZ(code, name, LENCHR(name), rows, columns, status);
  if (status != 0) return;
  ImageTransform t;
  IMGWLD(code, name, t, status);
  if (status != 0) return;
  const double cs[4] = {-0.5, columns - 0.5, columns - 0.5, -0.5}, rs[4] = {-0.5, -0.5, rows - 0.5, rows - 0.5};
  double points[8];
  for (int i = 0; i < 4; ++i) {
    points[2 * i] = t.a * cs[i] + t.b * rs[i] + t.c;
    points[2 * i + 1] = t.d * cs[i] + t.e * rs[i] + t.f;
  }
  BOXFND(points, 4, box);
}

void IMGNBN(const int32_t& code, Fstr name, int32_t& bands, int32_t& status) {
  IMGBND(code, name, LENCHR(name), bands, status);
}

void IMGCEL(const int32_t& code, Fstr name, double& dx, double& dy, int32_t& status) {
  // IMGWLD answers from the transient table without looking at the code, so a negative one has to
  // be refused here.
  if (code < 0) {
    status = -1;
    return;
  }
  ImageTransform t;
  IMGWLD(code, name, t, status);
  if (status != 0) return;
  dx = std::fabs(t.a);
  dy = std::fabs(t.e);
}

void IMGWWF(const int32_t&, Fstr name, const ImageTransform& transform, int32_t& status) {
  status = 0;
  if (LENCHR(name) > kImageNameField) {
    status = -1;
    return;
  }
  // Only the file changes. An enabled table entry for the name still comes first in IMGWLD.
  if (write_world_file(name.str().c_str(), transform) < 0) status = -1;
}

// The NUL-terminated forms, over the fixed-field units.
namespace {
// Owns a writable copy of the name, since Fstr works on the characters it is given; the object
// must outlive the field made from it. A null name becomes an empty one.
struct NameField {
  explicit NameField(const char* name) : text(name ? name : "") {}
  Fstr field() { return Fstr(text.data(), static_cast<int32_t>(text.size())); }
  std::string text;
};
}  // namespace

int32_t img_box(int32_t code, const char* name, double box[4]) {
  NameField n(name);
  int32_t status = 0;
  IMGBOX(code, n.field(), box, status);
  return status == 0 ? 1 : -1;
}
int32_t img_bands(int32_t code, const char* name, int32_t* bands) {
  NameField n(name);
  int32_t status = 0, b = 0;
  IMGNBN(code, n.field(), b, status);
  if (status == 0 && bands) *bands = b;
  return status;
}
int32_t img_cellsize(int32_t code, const char* name, double* dx, double* dy) {
  NameField n(name);
  int32_t status = 0;
  double x = 0, y = 0;
  IMGCEL(code, n.field(), x, y, status);
  if (status != 0) return -1;
  if (dx) *dx = x;
  if (dy) *dy = y;
  return 1;
}
int32_t img_world(int32_t code, const char* name, ImageTransform* transform) {
  NameField n(name);
  int32_t status = 0;
  ImageTransform t;
  IMGWLD(code, n.field(), t, status);
  if (status == 0 && transform) *transform = t;
  return status;
}

// ---- The transient transform table ---------------------------------------------------------

ImgEphTable img_eph_table;

namespace {
// The entry of the name, compared as a blank-padded field; -1 when none.
int32_t eph_find(Fstr name, bool enabled_only) {
  const std::string_view n = name.trim();
  for (int32_t i = 0; i < img_eph_table.count; ++i) {
    const ImgEphEntry& e = img_eph_table.entries[i];
    if (enabled_only && !e.enabled) continue;
    // Both sides lose their padding before the comparison, so the lengths of the two fields do not
    // matter; upper and lower case do.
    if (Fstr(const_cast<char*>(e.name), kImageNameField).trim() == n) return i;
  }
  return -1;
}
}  // namespace

// Clearing the count is enough: searches stop at it, and EPHSET writes the name, flag and
// transform of an entry it takes.
void img_eph_init() { img_eph_table.count = 0; }

void EPHGET(Fstr name, ImageTransform& transform, int32_t& found) {
  found = 0;
  const int32_t i = eph_find(name, true);
  if (i < 0) return;
  found = 1;
  transform = img_eph_table.entries[i].transform;
}

void EPHSET(Fstr name, const ImageTransform& transform, int32_t& status) {
  status = 0;
  // Disabled entries are searched too, so setting a name again after EPHOFF revives its entry
  // instead of adding a second one. A full table can still update the names it holds; status 1 is
  // for new names only.
  int32_t i = eph_find(name, false);
  if (i < 0) {
    if (img_eph_table.count >= kEphEntries) {
      status = 1;
      return;
    }
    i = img_eph_table.count++;
    Fstr(img_eph_table.entries[i].name, kImageNameField).set(name.trim());
  }
  img_eph_table.entries[i].enabled = 1;
  img_eph_table.entries[i].transform = transform;
}

void EPHOFF(Fstr name) {
  const int32_t i = eph_find(name, false);
  if (i >= 0) img_eph_table.entries[i].enabled = 0;
}

void EPHDEL(Fstr name) {
  const int32_t i = eph_find(name, false);
  if (i < 0) return;
  // Closes the gap so the used entries stay contiguous from 0: with count 4 and i 1, entries 2 and
  // 3 move to 1 and 2, and count becomes 3.
  for (int32_t k = i; k + 1 < img_eph_table.count; ++k) img_eph_table.entries[k] = img_eph_table.entries[k + 1];
  --img_eph_table.count;
}
