// rasterfmt: ADRG images (.IMG), overviews (.OVR), legends (.Lnn) and .CPH files, described by
// the ISO 8211 files beside them: the general information file (name ending "01.GEN"), the
// source graphic file (.SOU) and the transmittal header file "TRANSH01.THF". Their georeference,
// size in tiles of 128 x 128 pixels and tile index map, and the size and transform answers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "rasterfmt/raster_types.h"

// ---- State -------------------------------------------------------------------------------------
// The kind of the last file identified, and the zone of the last general information read (from
// an image record, or 9 or 18 from a polar overview).
struct AdrgState {
  int32_t kind = -1;
  int32_t zone = 0;
};
extern AdrgState adrg_state;

// File kinds, by the last four characters of the name.
constexpr int32_t kAdrgCph = 1;       // ".CPH", ".cph"
constexpr int32_t kAdrgImage = 2;     // ".IMG", ".img"
constexpr int32_t kAdrgOverview = 3;  // ".OVR", ".ovr"
constexpr int32_t kAdrgLegend = 4;    // ".L" or ".l" and two characters
// The corners of files without georeference.
constexpr double kAdrgNoCorner = -999999.0;
// Tile rows and columns are written with three digits.
constexpr int32_t kAdrgMaxTiles = 999;

// The general information of a file: the upper-left and lower-right pixels (seconds of a degree,
// or metres in the polar zones), the tiles, and whether a tile index map follows (1 for 'Y').
struct AdrgGeneral {
  double x0 = kAdrgNoCorner, y0 = kAdrgNoCorner, x1 = kAdrgNoCorner, y1 = kAdrgNoCorner;
  int32_t cols = 0, rows = 0;
  int32_t tile_map = 0;
};

// The kind of the file, 1 to 4, or -1 (kept in adrg_state).
int32_t adrg_identify(const char* path);
// The general information of the file, by its kind: 1, or -1.
int32_t adrg_read_general(const char* path, AdrgGeneral* general);
int32_t adrg_cph_general(const char* path, AdrgGeneral* general);
int32_t adrg_image_general(const char* path, AdrgGeneral* general);
int32_t adrg_overview_general(const char* path, AdrgGeneral* general);
int32_t adrg_legend_general(const char* path, AdrgGeneral* general);
// The tile index map of the file, rows x cols entries row by row into map (which holds them):
// 1, or -1 (a .CPH file has none; the map must lie inside its record).
int32_t adrg_read_tile_map(const char* path, int32_t* map, int32_t rows, int32_t cols);
int32_t adrg_image_tile_map(const char* path, int32_t* map, int32_t rows, int32_t cols);
int32_t adrg_overview_tile_map(const char* path, int32_t* map, int32_t rows, int32_t cols);
int32_t adrg_legend_tile_map(const char* path, int32_t* map, int32_t rows, int32_t cols);

// The size answer: 128 x the tiles: 1, or -1 with a message.
int32_t adrg_size(const char* path, int32_t* rows, int32_t* cols);
// The transform answer (seconds of a degree; the origin is the first pixel's centre): 1, or -1
// (legends and .CPH files have none).
int32_t adrg_transform(const char* path, ImageTransform* transform);
// The transform of general information: the cell size from the corners (a far corner west of
// the first, as across the 180th meridian, adds a whole turn), the first pixel at the origin.
// 1, or -1 without tiles.
int32_t adrg_general_transform(const AdrgGeneral& general, ImageTransform* transform);
// The reference latitude (radians) of the zone of the last general information read, and 1, or
// 0 for the polar zones 9 and 18: 0, or -1 for a zone outside 0 to 18.
int32_t adrg_zone_latitude(double* latitude, int32_t* flag);
// A packed angle (degrees x 10000 + minutes x 100 + seconds) as decimal degrees: 0.
int32_t adrg_parse_dms(const char* text, double* degrees);

// ---- ISO 8211 records ----------------------------------------------------------------------------
// The 24-byte leader: record length, field-area base less 24 and the three entry-map sizes: 1, or
// -1 for a short leader, a length below 24 or a base outside 24..length.
int32_t iso8211_read_leader(std::FILE* f, int32_t* length, int32_t* base, int32_t* size_length,
                            int32_t* size_position, int32_t* size_tag);
// Skips a record: 0 with the stream at the next record, or -1 for a bad leader.
int32_t iso8211_skip_record(std::FILE* f);
// Skips a record's leader and directory: the length of its field area with the stream standing
// at it, or -1 for a bad leader.
int32_t iso8211_skip_directory(std::FILE* f);
// Reads the field area of the next record whole: false for a bad leader or a short record.
bool iso8211_read_field_area(std::FILE* f, std::string& area);

// ---- Names in identification ---------------------------------------------------------------------
// An image path longer than 6 characters whose name less its last 6 characters and "01.gen" or
// "01.GEN" exists.
bool adrg_image_has_gen(const std::string& path);
// A legend by name: the full name is longer than 15 characters and ends in ".L" or ".l" and the
// two characters that stand 15 and 14 places before its end.
bool adrg_legend_name(const std::string& full);
// The ADRG probes of a name without its extension (full: the name made a full name): 1 with the
// found name, else -1.
int32_t adrg_probe(const std::string& path, const std::string& full, std::string& found);
