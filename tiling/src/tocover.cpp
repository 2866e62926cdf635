// The index coverage of a tiling scheme, and MLOPEN from the NUL-terminated side.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "getsys/getc.h"
#include "mllsys/mllsys.h"
#include "mobase/names.h"
#include "mofeat/cforms.h"
#include "mofeat/qiro.h"
#include "tiling/handles.h"

namespace {

constexpr int32_t kFailed = 8;

// What the build holds open, released on every path; the coverage is deleted unless kept, and
// with it the workspace's QIRO directory when the build made it and it is empty again.
struct Build {
  std::string cover, qiro;
  int32_t arcs = 0, labels = 0, table = 0;
  bool keep = false, made_qiro = false;
  // Sets the handles back to 0 after closing, so that the destructor's second call finds nothing
  // left to close. A handle of 0 or less was not opened and is skipped.
  void close() {
    if (arcs > 0) arcclsC(arcs);
    if (labels > 0) labclsC(labels);
    if (table > 0) infclsC(table);
    arcs = labels = table = 0;
  }
  // The handles are closed before the coverage they belong to is deleted. The directory goes last,
  // and rmdir leaves one that still has entries.
  ~Build() {
    close();
    if (keep) return;
    cdeletC(cover.c_str());
    if (made_qiro) ::rmdir(qiro.c_str());
  }
};

}  // namespace

int32_t Tiling_ToCover(const TilingScheme* s, const char* cover) {
  if (!s || !cover) return kFailed;
  const std::string qiro = edir_of(cover) + "/qiro";
  struct stat st;
  // Tested before ccreatC, since afterwards a directory that was already there could not be told
  // from a new one.
  const bool had_qiro = ::stat(qiro.c_str(), &st) == 0;
  // Returns before the Build exists, so when the creation fails nothing that stands under that
  // name is deleted.
  if (ccreatC(cover) != 0) return kFailed;
  Build b;
  b.cover = cover;
  b.qiro = qiro;
  b.made_qiro = !had_qiro;
  b.arcs = arccreC(cover, 1, 1);
  b.labels = b.arcs > 0 ? labcreC(cover, 1, 1) : 0;
  if (b.arcs <= 0 || b.labels <= 0) return kFailed;
  b.table = infcatC(cover, 3, " ", 0);
  if (b.table <= 0) return kFailed;
  if (infadiC(b.table, "tile-name", mofeat::kItemChar, 32, 32, -1) != 0 ||
      infadiC(b.table, "location", mofeat::kItemChar, 128, 128, -1) != 0)
    return kFailed;
  infclsC(b.table);
  // If the reopening fails, the handle is 0 or less and close() passes over it.
  b.table = infoatC(cover, 3, 2);
  if (b.table <= 0) return kFailed;
  Ftext<16> number_item, id_item;
  FATITM(Fstr(efile_of(cover)), 1, number_item);
  FATITM(Fstr(efile_of(cover)), 2, id_item);
  int32_t name_desc[mofeat::kItemDesc], location_desc[mofeat::kItemDesc], number_desc[mofeat::kItemDesc],
      id_desc[mofeat::kItemDesc];
  if (!infexiC(b.table, "tile-name", name_desc) || !infexiC(b.table, "location", location_desc) ||
      !infexiC(b.table, number_item.str().c_str(), number_desc) || !infexiC(b.table, id_item.str().c_str(), id_desc))
    return kFailed;
  // Every arc takes the identifier of the pseudo item "$hidden".
  double hidden = 0;
  const int32_t pseudo = infpieC(b.table, "$hidden");
  if (pseudo > 0) infpivC(b.table, pseudo - 5000, &hidden);
  const int32_t arc_id = static_cast<int32_t>(hidden);
  int32_t reclen = 0;
  INFINF(b.table, 2, reclen);
  // Room for one record in 4-byte words, at least one: 130 bytes give 130 / 4 + 1 = 33 words, or
  // 132 bytes.
  std::vector<int32_t> rec(static_cast<size_t>(std::max(reclen, 0)) / 4 + 1);
  double smallest = s->extent[s->axis + 2] - s->extent[s->axis];
  double box[4];
  // Tiles count from 1; the first nonzero status ends the loop and is not taken as a failure.
  for (int32_t t = 1; Tiling_TileBox(s, t, box) == 0; ++t) {
    smallest = std::min({smallest, box[2] - box[0], box[3] - box[1]});
    // The first corner is repeated to close the ring, hence five points: the box 0, 0, 10, 5 gives
    // (0,0), (0,5), (10,5), (10,0), (0,0).
    const double ring[10] = {box[0], box[1], box[0], box[3], box[2], box[3], box[2], box[1], box[0], box[1]};
    const int32_t r = arcwtC(b.arcs, arc_id, 0, 0, 0, 0, 5, ring);
    if (r <= 0) return kFailed;
    const int32_t ipart[2] = {r, t};
    const double rpart[4] = {(box[0] + box[2]) * 0.5, (box[1] + box[3]) * 0.5, 1, 0};
    if (labwtC(b.labels, ipart, rpart) != 0) return kFailed;
    char location[256];
    if (Tiling_TileLocation(s, t, location, sizeof location) != 0) return kFailed;
    const std::string tile_name = efile_of(location);
    // The record is written at the arc's number r, which keeps table and arcs in step, while the
    // second item holds the tile number t.
    if (infibfC(b.table, rec.data()) != 0 || infencC(rec.data(), number_desc, r, "") != 0 ||
        infencC(rec.data(), id_desc, t, "") != 0 || infencC(rec.data(), name_desc, 0, tile_name.c_str()) != 0 ||
        infencC(rec.data(), location_desc, 0, location) != 0 || infputC(b.table, r, rec.data()) != 0)
      return kFailed;
  }
  b.close();
  if (boxsetC(cover, s->extent) != 0) return kFailed;
  // The topology of the index coverage, its chatter silenced.
  messagC(0);
  // The distance passed is a quarter of the shortest tile side: 1.25 when the smallest tile is 10
  // by 5.
  const int32_t built = tilstbC(cover, cover, 0, 0, smallest * 0.25, 1);
  messagC(1);
  if (built != 0) return kFailed;
  b.keep = true;
  return 0;
}

int32_t mlopnC(const char* library, int32_t kind, int32_t* handle, int32_t* nrec, int32_t* reclen) {
  char field[129];
  // A longer name is cut to 128 characters, and a null one counts as empty.
  const size_t n = library ? std::min(std::strlen(library), sizeof field - 1) : 0;
  std::memset(field, ' ', sizeof field);
  if (n) std::memcpy(field, library, n);
  int32_t h = 0, count = 0, length = 0, status = 0;
  MLOPEN(Fstr(field, static_cast<int32_t>(n)), kind, h, count, length, status);
  if (handle) *handle = h;
  if (nrec) *nrec = count;
  if (reclen) *reclen = length;
  return status;
}
