// rasterfmt: the record that the open operation of a registered image format fills: the
// georeference of the upper-left corner and the size, depth and bands of the image.
#pragma once
#include <cstdint>

struct FormatImageRecord {
  double origin_x = 0;     // map x of the upper-left corner (the C term of the transform)
  double origin_y = 0;     // map y of the upper-left corner (the F term)
  double cell_width = 0;   // the A term
  double cell_height = 0;  // positive; the transform's E term is its negative
  double further[4] = {};  // left zero by the handlers of NITF, CADRG and CIB
  int32_t type = 0;        // image type code: 1000 CIB, 1001 CADRG, 1002 NITF
  int32_t depth = 0;       // bits a sample reported: 8 or 16
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t bands = 0;
  int32_t colour_map = 0;
  int32_t further_ints[4] = {};
};

// Sets every field to zero.
void format_record_reset(FormatImageRecord* record);
