// The answers of each built-in format to the dispatchers' questions (dispatch.cpp): the
// signatures of the dispatchers, without the code.
#pragma once
#include <cstdint>
#include <string>

#include "imginf/dispatch.h"

namespace imginf_answers {

// Constant answers.
int32_t colormap_0(const char*);
// Constant answers take no notice of the path, so they open no file and answer the same for a
// missing image.
int32_t colormap_1(const char*);
int32_t no_compression(const char*, std::string&);
int32_t no_statistics(const char*, ImageStatistics*);
int32_t depth_1(const char*, int32_t*);
int32_t depth_8(const char*, int32_t*);
int32_t depth_16(const char*, int32_t*);
int32_t depth_32(const char*, int32_t*);
int32_t bands_1(const char*, int32_t*);
int32_t bands_3(const char*, int32_t*);
// Answers 0 and leaves the output as the caller set it, as imagine_size does with both of its
// outputs.
int32_t imagine_value(const char*, int32_t*);
int32_t imagine_size(const char*, int32_t*, int32_t*);

int32_t rlc_colormap(const char*);
int32_t rlc_compression(const char*, std::string&);
int32_t rlc_size(const char*, int32_t*, int32_t*);

int32_t sun_colormap(const char*);
int32_t sun_compression(const char*, std::string&);
int32_t sun_depth(const char*, int32_t*);
int32_t sun_size(const char*, int32_t*, int32_t*);

// The colour map and statistics come from companion files beside the image, and a missing
// companion gives 0, not -1. The other ERDAS answers need the image's own header.
int32_t erdas_colormap(const char*);
int32_t erdas_statistics(const char*, ImageStatistics*);
int32_t erdas_depth(const char*, int32_t*);
int32_t erdas_nbands(const char*, int32_t*);
int32_t erdas_size(const char*, int32_t*, int32_t*);
int32_t erdas_georef(const char*, ImageTransform*);

int32_t svf_size(const char*, int32_t*, int32_t*);
int32_t lattice_size(const char*, int32_t*, int32_t*);
int32_t lattice_georef(const char*, ImageTransform*);

// The path may name a single grid or a stack. For a stack, compression, statistics and depth are
// those of its first layer, while size and transform come from the stack itself.
int32_t grid_compression(const char*, std::string&);
int32_t grid_statistics(const char*, ImageStatistics*);
int32_t grid_depth(const char*, int32_t*);
int32_t grid_nbands(const char*, int32_t*);
int32_t grid_size(const char*, int32_t*, int32_t*);
int32_t grid_transform(const char*, ImageTransform*);

int32_t bil_colormap(const char*);
int32_t bil_statistics(const char*, ImageStatistics*);
int32_t bil_depth(const char*, int32_t*);
int32_t bil_nbands(const char*, int32_t*);
int32_t bil_size(const char*, int32_t*, int32_t*);
int32_t bil_georef(const char*, ImageTransform*);

int32_t jfif_colormap(const char*);
int32_t jfif_compression(const char*, std::string&);
// Success is 0 here and in jfif_nbands and jfif_size, where most formats return 1, so failure has
// to be told by the negative value.
int32_t jfif_depth(const char*, int32_t*);
int32_t jfif_nbands(const char*, int32_t*);
int32_t jfif_size(const char*, int32_t*, int32_t*);

int32_t tiff_colormap(const char*);
int32_t tiff_compression(const char*, std::string&);
// A file without the bits-per-sample tag has depth 1. Samples of unequal size, such as 5, 6, 5,
// give -1.
int32_t tiff_depth(const char*, int32_t*);
int32_t tiff_bands(const char*, int32_t*);
int32_t tiff_rows_columns(const char*, int32_t*, int32_t*);
int32_t tiff_georef(const char*, ImageTransform*);

int32_t bmp_colormap(const char*);
int32_t bmp_compression(const char*, std::string&);
// Depth, bands and size return 0 on success, as for JFIF. A 16-bit or 32-bit pixel in one plane is
// answered as three bands of 8 bits.
int32_t bmp_depth(const char*, int32_t*);
int32_t bmp_nbands(const char*, int32_t*);
int32_t bmp_size(const char*, int32_t*, int32_t*);

// GRASS and ADRG, over their readers.
int32_t grass_colormap(const char*);
// A null path gives -1 before the GRASS or ADRG reader is called.
int32_t grass_compression(const char*, std::string&);
int32_t grass_depth(const char*, int32_t*);
int32_t grass_size(const char*, int32_t*, int32_t*);
int32_t grass_georef(const char*, ImageTransform*);
int32_t adrg_size(const char*, int32_t*, int32_t*);
int32_t adrg_georef(const char*, ImageTransform*);

}  // namespace imginf_answers
