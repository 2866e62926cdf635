// The state plane zones that STATEPLANE definitions name by their FIPS codes.
#pragma once
#include <cstdint>

struct PrjStatePlaneZone {
  int32_t fips;
  int32_t old_system;  // EPSG code of the zone's system of 1927, 0 when none
  int32_t new_system;  // EPSG code of the zone's system of 1983 (NAD83), 0 when none
};

// The zones in FIPS order; the count through `count`.
const PrjStatePlaneZone* prj_state_plane_zones(int32_t& count);
