// Adaptive tiling schemes: tiles that follow the density of a weighted point coverage.
#pragma once
#include <cstdint>

// Writes a scheme file (tiling/scheme.h) whose tiles follow the label points of a coverage:
// the extent is halved along alternating axes, as the subdivision tree says, until every tile
// holds one distinct point or points whose total weight (the values of the item `item` of the
// coverage's point attribute table, truncated toward zero) is at most `limit`. Points closer
// than 1/1024 of the extent to an earlier point in both directions count as that point; a
// point on a split line belongs to the upper half; a node of depth 20 is never split; a half
// without points is a tile too, so the tiles always cover the extent.
// Results: 0 written; 1 the file cannot be written; 2 the label points cannot be opened; 5 no
// memory; 9 the weight item cannot be opened; 10 a point or its weight cannot be read. A blank
// location is fatal "Blank location.", an extent that is not finite or inverted fatal "Empty
// Extent." (routine Tiling_Adaptive).
int32_t Tiling_Adaptive(const char* path, const char* location, const char* cover, const char* item, int32_t limit,
                        const double* extent);
