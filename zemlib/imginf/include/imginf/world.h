// World files and image transforms: the six numbers beside an image that place it on the map,
// looked for in a fixed order of names; the default transform; the queries built on an image's
// transform (outer box, rotation, cell size) and the transient table of transforms that take
// precedence over the image's own.
//
// World-file names, for image.tif, in probe order: image.tfw (image + "w", the extension
// squeezed to three letters), image.tfW, image.tifw, image.tifW, image.tif.world,
// image.tif.WORLD. The first that opens decides: six numbers (A, D, B, E, C, F) or failure.
// A world file is written as image + "w", squeezed when the image lies in a NEW (8.3)
// workspace.
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"
#include "imginf/imginf.h"
#include "rasterfmt/raster_types.h"

// ---- NUL-terminated side -----------------------------------------------------------------
// 1 when a world file of the image gave six numbers, else -1.
int32_t read_world_file(const char* image, ImageTransform* transform);
// The world file of the plain names (+ "w", + "W", + ".world", + ".WORLD"): 1 and its name,
// or -1 and image + "w".
int32_t read_world_plain(const char* image, std::string& found);
// The world file of the squeezed names (+ "w", + "W" squeezed): 1 and its name, or -1 and
// image + "w" squeezed.
int32_t read_world_squeezed(const char* image, std::string& found);
// Squeezes an extension of exactly 4 letters ending in "w" or "W" to 3: "tifw" to "tfw".
void world_name83(std::string& name);
// 1, 0, 0, -1, 0, rows - 1: 1.
int32_t img_default_transform(int32_t rows, int32_t columns, ImageTransform* transform);
// Writes the image's world file (a failed write keeps the file that was there): 1, or -1.
int32_t write_world_file(const char* image, const ImageTransform& transform);
// The queries of the fixed-field units below, with the name's length.
int32_t img_box(int32_t code, const char* name, double box[4]);
int32_t img_is_rotated(const ImageTransform& transform);
int32_t img_bands(int32_t code, const char* name, int32_t* bands);
int32_t img_cellsize(int32_t code, const char* name, double* dx, double* dy);
int32_t img_world(int32_t code, const char* name, ImageTransform* transform);
// The outer box of rows x columns cells under the transform: 1.
int32_t img_transform_box(int32_t rows, int32_t columns, const ImageTransform& transform, double box[4]);

// ---- Fixed-field side --------------------------------------------------------------------
// The outer box (xmin, ymin, xmax, ymax) of the image's cells: status 0, or the status of the
// size or transform query; -1 for a negative code.
void IMGBOX(const int32_t& code, Fstr name, double box[4], int32_t& status);
// 1 when |B| > 0.001 or |D| > 0.001, else 0.
void IMGISR(const ImageTransform& transform, int32_t& rotated);
// IMGBND on the name's significant length.
void IMGNBN(const int32_t& code, Fstr name, int32_t& bands, int32_t& status);
// dx = |A|, dy = |E| of the image's transform; -1 for a negative code.
void IMGCEL(const int32_t& code, Fstr name, double& dx, double& dy, int32_t& status);
// The image's transform: the transient table's when it holds the name, else IMGTRN's.
void IMGWLD(const int32_t& code, Fstr name, ImageTransform& transform, int32_t& status);
// Writes the image's world file; status 0, or -1 (a name of more than 128 characters, or the
// write failed). The code is not used.
void IMGWWF(const int32_t& code, Fstr name, const ImageTransform& transform, int32_t& status);

// ---- The transient transform table -------------------------------------------------------
// At most 30 entries of a name (a blank-padded field of 128 characters), an enabled flag and a
// transform; names compare as blank-padded fields.
constexpr int32_t kEphEntries = 30;
struct ImgEphEntry {
  char name[kImageNameField];
  int32_t enabled = 0;
  ImageTransform transform;
};
struct ImgEphTable {
  int32_t count = 0;
  ImgEphEntry entries[kEphEntries];
};
extern ImgEphTable img_eph_table;
// Empties the table.
void img_eph_init();
// Found 1 and the transform of the first enabled entry of the name, else found 0.
void EPHGET(Fstr name, ImageTransform& transform, int32_t& found);
// Enables the first entry of the name with the transform, or appends one: status 0, or 1 when
// the table is full.
void EPHSET(Fstr name, const ImageTransform& transform, int32_t& status);
// Disables the first entry of the name.
void EPHOFF(Fstr name);
// Removes the first entry of the name; the entries after it move down.
void EPHDEL(Fstr name);
