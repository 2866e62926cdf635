// Tiling schemes by handle, and the current scheme.
#include "tiling/handles.h"

#include <cstring>
#include <string>

#include "mobase/mes.h"

namespace {

// The handle table and the current scheme.
struct TilingHandles {
  // A null slot is a free handle. A filled slot owns its scheme until TILING_CLOSE_F closes it.
  TilingScheme* slots[kTilingHandles] = {};
  // Kept apart from the slots, so the current scheme takes up no handle.
  TilingScheme* current = nullptr;
};
TilingHandles tilinghandle;

[[noreturn]] void bad_handle(const char* routine, int32_t handle) {
  MESRTN(Fstr(routine));
  MESINT(handle);
  FATAL(Fstr("Bad tiling handle %1%."), -1);
}

TilingScheme* scheme_of(const char* routine, int32_t handle) {
  // The range is tested first, so the table is indexed only with 0 to 99.
  if (handle < 0 || handle >= kTilingHandles || !tilinghandle.slots[handle]) bad_handle(routine, handle);
  return tilinghandle.slots[handle];
}

TilingScheme* current(const char* routine) {
  if (!tilinghandle.current) {
    MESRTN(Fstr(routine));
    FATAL(Fstr("No tiling scheme currently loaded."), -1);
  }
  return tilinghandle.current;
}

// The load status of the last open's error.
int32_t load_status(int32_t error) {
  switch (error) {
    case 0: return 0;
    case 2: return -1;
    case 3: return -2;
    case 4: return -3;
    // Takes error 5, no memory, along with any code not listed above.
    default: return -9999;
  }
}

}  // namespace

void TILING_LOAD_F(int32_t& handle, Fstr path, int32_t& status) {
  int32_t free = 0;
  while (free < kTilingHandles && tilinghandle.slots[free]) ++free;
  // The table is checked before the file is opened, so with all 100 slots taken nothing has to be
  // closed again.
  if (free == kTilingHandles) {
    status = -4;
    return;
  }
  TilingScheme* s = Tiling_Open(path.str().c_str());
  status = s ? 0 : load_status(Tiling_OpenError());
  // On failure neither the slot nor the caller's handle has been assigned; only the status tells
  // the outcome.
  if (!s) return;
  tilinghandle.slots[free] = s;
  handle = free;
}

void TILING_OVERLAPBOX_F(const int32_t& handle, const double* box, int32_t& result) {
  result = Tiling_OverlapBox(scheme_of("TILING_OVERLAPBOX_F", handle), box);
}

void TILING_TILELOCATION_F(const int32_t& handle, const int32_t& tile, Fstr location, int32_t& status) {
  const TilingScheme* s = scheme_of("TILING_TILELOCATION_F", handle);
  // Room for 255 characters and the NUL. A longer location comes back as 7 and is reported as -2,
  // like one that is too long for the field itself.
  char text[256];
  const int32_t r = Tiling_TileLocation(s, tile, text, sizeof text);
  // Blanked before the result is examined, so both failure branches leave an empty field.
  location.clear();
  if (r == 6) {
    status = -1;
  } else if (r != 0 || static_cast<int32_t>(std::strlen(text)) > location.len()) {
    status = -2;
  } else {
    location.set(text);
    status = 0;
  }
}

void TILING_TILEBOX_F(const int32_t& handle, const int32_t& tile, double* box, int32_t& status) {
  status = Tiling_TileBox(scheme_of("TILING_TILEBOX_F", handle), tile, box) == 0 ? 0 : -1;
}

void TILING_EXTENT_F(const int32_t& handle, double* extent) { Tiling_Extent(scheme_of("TILING_EXTENT_F", handle), extent); }

int32_t TILING_INFO_F(const int32_t& handle, const int32_t& code) {
  return Tiling_Information(scheme_of("TILING_EXTENT_F", handle), code);
}

void TILING_CLOSE_F(const int32_t& handle) {
  Tiling_Close(scheme_of("TILING_EXTENT_F", handle));
  // Tiling_Close has deleted the scheme, so the slot must be emptied: a stale pointer would still
  // pass the test in scheme_of, and the handle could not be given out again.
  tilinghandle.slots[handle] = nullptr;
}

TilingScheme* FHANDLE2TILING(int32_t handle) { return scheme_of("FHANDLE2TILING", handle); }

int32_t tiling_load(const char* path) {
  // The old scheme goes before the new file is tried, so a failed load leaves no current scheme
  // rather than the previous one.
  tiling_unload();
  tilinghandle.current = Tiling_Open(path);
  return tilinghandle.current ? 0 : load_status(Tiling_OpenError());
}

int32_t tiling_overlap_box(const double* box) { return Tiling_OverlapBox(current("tiling_overlap_box"), box); }

int32_t tiling_tile_location(int32_t tile, char* text, int32_t len) {
  switch (Tiling_TileLocation(current("tiling_tile_location"), tile, text, len)) {
    case 0: return 0;
    case 6: return -1;
    case 7: return -2;
    default: return -9999;
  }
}

int32_t tiling_tile_box(int32_t tile, double* box) {
  return Tiling_TileBox(current("tiling_tile_box"), tile, box) == 0 ? 0 : -1;
}

int32_t tiling_2_cover(const char* cover) { return Tiling_ToCover(current("tiling_2_cover"), cover) == 0 ? 0 : -1; }

void tiling_extent(double* extent) { Tiling_Extent(current("tiling_extent"), extent); }

int32_t tiling_info(int32_t code) {
  // Answered without current(), which is fatal when nothing is loaded, so callers can use code 0
  // to ask first.
  if (code == 0) return tilinghandle.current ? 1 : 0;
  return Tiling_Information(current("tiling_info"), code);
}

void tiling_unload() {
  // Tiling_Close ignores null, so unloading twice, or before the first load, does nothing.
  Tiling_Close(tilinghandle.current);
  tilinghandle.current = nullptr;
}
