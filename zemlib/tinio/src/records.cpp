// The record accessors of a TIN, its mask and selection bits, and its items.
#include <cstring>

#include "internal.h"
#include "mobase/mem.h"
#include "mobase/swap.h"
#include "tinio/records.h"

namespace {

// Reads and writes single TIN records, converting between stored and machine byte order.
// Coordinates and heights go through routine pointers in the context, so transforms and the z
// factor apply without the caller knowing. Mask, selection and node pair channels are created at
// the first write, and reads before that return a default. The item routines move the context's
// own values to and from a caller's area. Nodes and triangles are numbered from 1.
constexpr int32_t kOne = 1, kTwo = 2, kThree = 3;

// ---- Node coordinates ----
int32_t get_xy_plain(TinContext* tin, int32_t node, double* xy) {
  double b[2] = {0, 0};
  const int32_t st = MEM_Get(tin->xy, node, b);
  SWD8BN(b, kTwo);
  xy[0] = b[0];
  xy[1] = b[1];
  return st;
}

int32_t put_xy_plain(TinContext* tin, int32_t node, double* xy) {
  // A copy is swapped, so the caller's coordinates stay in machine order.
  double b[2] = {xy[0], xy[1]};
  SWD8NB(b, kTwo);
  return MEM_Put(tin->xy, node, b);
}

int32_t get_xy_transformed(TinContext* tin, int32_t node, double* xy) {
  const int32_t st = get_xy_plain(tin, node, xy);
  double result[2] = {xy[0], xy[1]};
  const double* p = tin->get_transform(result, xy);
  if (p) {
    // Both values are read before xy is written, because the returned pointer may lead into xy
    // itself. A null return leaves the coordinates untransformed.
    const double x = p[0], y = p[1];
    xy[0] = x;
    xy[1] = y;
  }
  return st;
}

// The transformed position is also written back to the caller's xy, so after the call it holds the
// coordinates as stored, not as passed in.
int32_t put_xy_transformed(TinContext* tin, int32_t node, double* xy) {
  double result[2] = {xy[0], xy[1]};
  const double* p = tin->put_transform(result, xy);
  if (p) {
    const double x = p[0], y = p[1];
    xy[0] = x;
    xy[1] = y;
  }
  return put_xy_plain(tin, node, xy);
}

// ---- Node heights ----
int32_t get_z_plain(TinContext* tin, int32_t node, float* z) {
  float b = 0;
  const int32_t st = MEM_Get(tin->z, node, &b);
  SWR4GN(&b, kOne);
  *z = b;
  return st;
}

int32_t put_z_plain(TinContext* tin, int32_t node, const float* z) {
  float b = *z;
  SWR4NG(&b, kOne);
  return MEM_Put(tin->z, node, &b);
}

int32_t get_z_scaled(TinContext* tin, int32_t node, float* z) {
  const int32_t st = get_z_plain(tin, node, z);
  // The no-data height is left unscaled, so that TIN_IsNodata still recognises it by exact
  // comparison. With a factor of 2, a stored 10 reads as 20, and put_z_scaled turns 20 back into
  // 10.
  if (*z != tin->nodata_z) *z *= tin->z_factor;
  return st;
}

int32_t put_z_scaled(TinContext* tin, int32_t node, const float* z) {
  const float v = *z == tin->nodata_z ? *z : *z / tin->z_factor;
  return put_z_plain(tin, node, &v);
}

// ---- Words ----
int32_t get_words(int32_t channel, int32_t rec, int32_t* words, int32_t n) {
  // Room for three words, the longest record read this way; n and the channel's record size must
  // not exceed that.
  int32_t b[3] = {0, 0, 0};
  const int32_t st = MEM_Get(channel, rec, b);
  SWI4BN(b, n);
  std::memcpy(words, b, static_cast<size_t>(n) * 4);
  return st;
}

int32_t put_words(int32_t channel, int32_t rec, const int32_t* words, int32_t n) {
  int32_t b[3] = {0, 0, 0};
  std::memcpy(b, words, static_cast<size_t>(n) * 4);
  SWI4NB(b, n);
  return MEM_Put(channel, rec, b);
}

}  // namespace

// Must run again whenever either transform changes, since the choice is made here and not at each
// access.
void tinio_impl::install_coordinates(TinContext* tin) {
  tin->get_xy = tin->get_transform ? get_xy_transformed : get_xy_plain;
  tin->put_xy = tin->put_transform ? put_xy_transformed : put_xy_plain;
}

void TIN_UsePlainHeights(TinContext* tin) {
  tin->get_z = get_z_plain;
  tin->put_z = put_z_plain;
}

void TIN_UseScaledHeights(TinContext* tin) {
  tin->get_z = get_z_scaled;
  tin->put_z = put_z_scaled;
}

int32_t TIN_GetXY(TinContext* tin, int32_t node, double* xy) { return tin->get_xy(tin, node, xy); }
int32_t TIN_PutXY(TinContext* tin, int32_t node, double* xy) { return tin->put_xy(tin, node, xy); }
int32_t TIN_GetZ(TinContext* tin, int32_t node, float* z) { return tin->get_z(tin, node, z); }
int32_t TIN_PutZ(TinContext* tin, int32_t node, const float* z) { return tin->put_z(tin, node, z); }

int32_t TIN_PutZNotify(TinContext* tin, int32_t node, const float* z) {
  const int32_t st = TIN_PutZ(tin, node, z);
  // Called after the write, so the routine can read the new height through the context.
  if (tin->height_change) tin->height_change(tin, node);
  return st;
}

int32_t TIN_GetTriNodes(TinContext* tin, int32_t t, int32_t* nodes) { return get_words(tin->tri_nodes, t, nodes, kThree); }
int32_t TIN_PutTriNodes(TinContext* tin, int32_t t, const int32_t* nodes) {
  return put_words(tin->tri_nodes, t, nodes, kThree);
}
int32_t TIN_GetTriEdges(TinContext* tin, int32_t t, int32_t* codes) { return get_words(tin->tri_edges, t, codes, kThree); }
int32_t TIN_PutTriEdges(TinContext* tin, int32_t t, const int32_t* codes) {
  return put_words(tin->tri_edges, t, codes, kThree);
}
int32_t TIN_GetHullWord(TinContext* tin, int32_t i, int32_t* word) { return get_words(tin->hull, i, word, kOne); }
int32_t TIN_PutHullWord(TinContext* tin, int32_t i, const int32_t* word) { return put_words(tin->hull, i, word, kOne); }

int32_t TIN_GetNodePair(TinContext* tin, int32_t rec, int32_t* pair) {
  // Until a pair has been stored, a read gives 0, 0 with status 0 and creates no channel.
  if (!tin->node_pairs) {
    pair[0] = pair[1] = 0;
    return 0;
  }
  return get_words(tin->node_pairs, rec, pair, kTwo);
}

int32_t TIN_PutNodePair(TinContext* tin, int32_t rec, const int32_t* pair) {
  if (!tin->node_pairs) {
    // Held in memory at 8 bytes a record, two words. It is not one of the TIN's saved components,
    // so the pairs last only as long as the context.
    const int32_t ch = MEM_OpenChannel("node pairs", kTinModeNew, 8);
    if (ch < 0) return -1;
    tin->node_pairs = ch;
  }
  return put_words(tin->node_pairs, rec, pair, kTwo);
}

// ---- Mask and selection bits -----------------------------------------------------------

int32_t TIN_IsVisible(TinContext* tin, int32_t t) {
  // Without a mask, or for a number below 1, the triangle counts as visible.
  if (!tin->mask || t < 1) return 1;
  int32_t w = 0;
  MEM_Get(tin->mask, TIN_MaskWord(t), &w);
  SWI4BN(&w, kOne);
  // A set bit means hidden. Data words follow three leading words and hold 32 triangles each, so
  // triangle 33 is bit 0 of word 5.
  return (static_cast<uint32_t>(w) >> ((t - 1) % 32)) & 1u ? 0 : 1;
}

int32_t TIN_SetMask(TinContext* tin, int32_t t, int32_t on) {
  if (t < 1) return -1;
  // The first call creates the mask in memory, even when it only clears a bit. A nonzero `on`
  // hides the triangle.
  if (!tin->mask) {
    const int32_t ch = MEM_OpenChannel("msk", kTinModeNew, 4);
    if (ch < 0) return -1;
    tin->mask = ch;
  }
  int32_t w = 0;
  MEM_Get(tin->mask, TIN_MaskWord(t), &w);
  SWI4BN(&w, kOne);
  const uint32_t bit = uint32_t{1} << ((t - 1) % 32);
  const uint32_t was = static_cast<uint32_t>(w);
  const uint32_t now = on ? (was | bit) : (was & ~bit);
  int32_t b = static_cast<int32_t>(now);
  SWI4NB(&b, kOne);
  const int32_t st = MEM_Put(tin->mask, TIN_MaskWord(t), &b);
  // The render routine runs after the write and only if the bit changed, so masking the same
  // triangle twice calls it once.
  if (now != was && tin->render) tin->render(tin, t);
  return st;
}

int32_t TIN_SelectTriangle(TinContext* tin, int32_t t) {
  if (!tin->selection) {
    const int32_t ch = MEM_OpenChannel("sel", kTinModeNew, 4);
    if (ch < 0) return -1;
    tin->selection = ch;
  }
  return MEM_SetBit(tin->selection, t);
}

int32_t TIN_UnselectTriangle(TinContext* tin, int32_t t) {
  return tin->selection ? MEM_ReSetBit(tin->selection, t) : 0;
}

int32_t TIN_IsSelected(TinContext* tin, int32_t t) {
  // Only a result of 1 counts as selected; any other value reads as not selected.
  return tin->selection ? (MEM_GetBit(tin->selection, t) == 1 ? 1 : 0) : 0;
}

// ---- Items ---------------------------------------------------------------------------------

namespace {

void scaled_range(const TinContext* tin, float* out) {
  const float f = tin->z_factor;
  if (f == 1.0f) {
    out[0] = tin->zmin;
    out[1] = tin->zmax;
  } else if (f < 0) {
    // A negative factor reverses the order, so the ends are swapped to keep the lower value first:
    // 10 to 50 with factor -2 gives -100 to -20.
    out[0] = tin->zmax * f;
    out[1] = tin->zmin * f;
  } else {
    out[0] = tin->zmin * f;
    out[1] = tin->zmax * f;
  }
}

}  // namespace

// The item number decides the type written, so the area must fit it: one int32, one double, the
// box of doubles, or two floats for item 7. An unknown item leaves the area untouched and still
// returns 1.
int32_t TIN_GetItem(TinContext* tin, int32_t item, void* area) {
  auto i4 = static_cast<int32_t*>(area);
  auto d8 = static_cast<double*>(area);
  switch (item) {
    case 0: *i4 = tin->nodes; break;
    case 1: *i4 = tin->triangles; break;
    case 2: *i4 = tin->boundary_nodes; break;
    case 3: std::memcpy(d8, tin->box, sizeof tin->box); break;
    case 4: *d8 = tin->tolerance[1]; break;
    case 5: *d8 = tin->z_factor; break;
    case 6: *d8 = tin->value_b; break;
    case 7: scaled_range(tin, static_cast<float*>(area)); break;
    case 8: *i4 = tin->version; break;
    case 9: *i4 = tin->hull_nodes; break;
    case 10: *i4 = tin->build_triangles; break;
    case 11: *i4 = tin->build_nodes; break;
    default: break;
  }
  return 1;
}

int32_t TIN_SetItem(TinContext* tin, int32_t item, const void* area) {
  auto i4 = static_cast<const int32_t*>(area);
  auto d8 = static_cast<const double*>(area);
  switch (item) {
    case 0: tin->nodes = *i4; break;
    case 1: tin->triangles = *i4; break;
    case 2: tin->boundary_nodes = *i4; break;
    case 3: std::memcpy(tin->box, d8, sizeof tin->box); break;
    case 4: tin->tolerance[1] = static_cast<float>(*d8); break;
    case 5:
      tin->z_factor = *static_cast<const float*>(area);
      // The accessors must follow the factor, or heights would be read with the old scaling.
      if (tin->z_factor != 1.0f) TIN_UseScaledHeights(tin);
      else TIN_UsePlainHeights(tin);
      break;
    case 6: tin->value_b = static_cast<float>(*d8); break;
    // The inverse of scaled_range: the caller gives the range as users see it and the raw one is
    // stored. With factor -2, -100 and -20 become 10 and 50. It uses the current factor, so item 5
    // has to be set before item 7.
    case 7: {
      const float* r = static_cast<const float*>(area);
      const float f = tin->z_factor;
      if (f == 1.0f) {
        tin->zmin = r[0];
        tin->zmax = r[1];
      } else if (f < 0) {
        tin->zmin = r[1] / f;
        tin->zmax = r[0] / f;
      } else {
        tin->zmin = r[0] / f;
        tin->zmax = r[1] / f;
      }
      break;
    }
    case 8: tin->version = *i4; break;
    case 9: tin->hull_nodes = *i4; break;
    case 10: tin->build_triangles = *i4; break;
    case 11: tin->build_nodes = *i4; break;
    default: break;
  }
  return 1;
}

// Works on raw and scaled heights alike, because the scaled accessors pass the no-data value
// through unchanged.
int32_t TIN_IsNodata(TinContext* tin, float z) { return z == tin->nodata_z ? 1 : 0; }
float TIN_NodataZ(TinContext* tin) { return tin->nodata_z; }
