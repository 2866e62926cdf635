// TIN engine: the record of one open TIN (TinContext), the routines it holds, its modes and
// the constants every part of the engine shares.
#pragma once
#include <cstdint>
#include <string>

struct TinContext;
struct TinCursor;
struct TinBattery;

// The height of a node without one: the most negative finite 4-byte real (0xFF7FFFFF).
inline constexpr float kTinNodataZ = -3.40282347e38f;

// Modes of an open TIN (option codes 0 and 1 choose them).
inline constexpr int32_t kTinModeNew = 0;          // in memory until saved
inline constexpr int32_t kTinModeCreate = 1;       // a new empty TIN on disk
inline constexpr int32_t kTinModeOpen = 2;         // an existing TIN, read only
inline constexpr int32_t kTinModeUpdate = 3;       // an existing TIN, for update
inline constexpr int32_t kTinModeOpenOrCreate = 4; // open, or create when the directory is absent

// Versions (major x 10000 + minor x 100 + patch): the three generations read, and the one
// new TINs are written in.
inline constexpr int32_t kTinVersion60 = 60000;
inline constexpr int32_t kTinVersion61 = 60100;
inline constexpr int32_t kTinVersion70 = 70001;

// Routines a TIN holds. Addresses, option values and routine arguments are pointer-sized.
// Record accessors (records/nodes from 1); each returns the status of the channel get or put.
using TinGetXYRoutine = int32_t (*)(TinContext* tin, int32_t node, double* xy);
using TinPutXYRoutine = int32_t (*)(TinContext* tin, int32_t node, double* xy);
using TinGetZRoutine = int32_t (*)(TinContext* tin, int32_t node, float* z);
using TinPutZRoutine = int32_t (*)(TinContext* tin, int32_t node, const float* z);
// The cursor that answers a point question (point: x, y).
using TinLocateRoutine = TinCursor* (*)(TinContext* tin, const double* point);
// A coordinate transform of options 17 and 18: takes a result area and the point (x, y) and
// returns the address of the transformed point.
using TinTransform = const double* (*)(double* result, const double* point);
// Called with a triangle whenever its mask bit changes (option 19), and by the handle layer.
using TinRenderRoutine = int32_t (*)(TinContext* tin, int32_t triangle);
// Called with a node after each height written through the notifying put (option 20).
using TinHeightChangeRoutine = int32_t (*)(TinContext* tin, int32_t node);
// The height at a cursor's point, installed by the height engine.
using TinZAtCursorRoutine = float (*)(TinCursor* cursor);
// The edge test of the triangulation engine, given one of its edge cursors.
using TinEdgeTestRoutine = int32_t (*)(void* edge_cursor);

// One queue of the engines (insertion, edge test, profile): its first and last record, owned
// and emptied by the engine that fills it; empty between operations.
struct TinEngineList {
  void* first = nullptr;
  void* last = nullptr;
};

// One open TIN: born by TIN_OpenTin, dead by TIN_CloseTin. Channels are numbers of the base
// library's channel store (mobase/mem.h), 0 for none; every record is reached through the
// accessors of tinio/records.h.
struct TinContext {
  int32_t header = 0;               // 96-byte records (record 1 only)
  int32_t xy = 0;                   // node coordinates, 16-byte records
  std::string path;                 // the TIN directory, only its own name lower-cased
  int32_t tri_nodes = 0;            // 12-byte records
  int32_t tri_edges = 0;            // 12-byte records
  int32_t hull = 0;                 // 4-byte records
  int32_t mask = 0;                 // triangle mask, 4-byte big-endian words; 0 none
  int32_t selection = 0;            // selection bits, in memory only; 0 none
  int32_t node_pairs = 0;           // 8-byte scratch records, in memory only; 0 none
  TinGetXYRoutine get_xy = nullptr;
  TinPutXYRoutine put_xy = nullptr;
  TinLocateRoutine locate = nullptr;
  TinCursor* cursor_a = nullptr;    // point questions
  TinCursor* cursor_b = nullptr;    // line and profile walks
  TinBattery* battery = nullptr;
  TinTransform put_transform = nullptr;  // option 17
  TinTransform get_transform = nullptr;  // option 18
  TinRenderRoutine render = nullptr;     // option 19
  TinHeightChangeRoutine height_change = nullptr;  // option 20
  int32_t z = 0;                    // node heights, 4-byte records
  std::string height_name = "nodz"; // option 5
  TinGetZRoutine get_z = nullptr;
  TinPutZRoutine put_z = nullptr;
  TinZAtCursorRoutine z_at_cursor = nullptr;
  TinEngineList lists[4];
  int32_t swaps = 0;                // swaps made by the last retriangulation
  double box[4] = {0, 0, 0, 0};     // xmin, ymin, xmax, ymax
  float nodata_z = kTinNodataZ;
  float z_factor = 1.0f;
  float value_b = 0;                // header value B (option 2)
  float zmin = 0, zmax = 0;         // the stored (unscaled) z range
  int32_t nodes = 0, triangles = 0, boundary_nodes = 0, build_nodes = 0, build_triangles = 0, hull_nodes = 0;
  int32_t battery_size = 1;         // option 6
  int32_t version = kTinVersion70;  // option 9; the header's own when the TIN has nodes
  int32_t generation = 0;           // set by TIN_CheckVersion
  TinEdgeTestRoutine edge_test = nullptr;  // none: the engine's own test
  int32_t line_mode = 0;            // option 12
  float tolerance[2] = {0, 0};      // option 10 (written to the header), option 11 (snap)
  int32_t option8 = 0;
  std::string option14;             // option 14 ("" none)
  int32_t mode = kTinModeOpen;
  uint8_t build = 0;                // option 1 value 3
  uint8_t engine2 = 0;              // used by the insertion engine
  // The mask file as it was opened: its unit (0 none) and whether a mask file is there.
  int32_t mask_unit = 0;
  bool mask_attached = false;
};
