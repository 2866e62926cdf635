// rasterfmt: the RPF sections of CADRG and CIB frames (the header record, the image record with
// its location, coverage, colour and image description sections, the compression look-up
// tables, the mask subsection, the display parameters) and the decode of their
// vector-quantised rows (rpf_, cadrg_, cib_).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "rasterfmt/nitf.h"

constexpr int32_t kRpfFrameSide = 1536;     // samples of a frame row, rows of a frame
constexpr int32_t kRpfSubframeSide = 256;   // pixels of a subframe side
constexpr int32_t kRpfSubframes = 6;        // subframes of a frame side
constexpr int32_t kRpfSubframeCodes = 6144;  // bytes of the codes of a subframe
constexpr int32_t kRpfCodeRowBytes = 96;    // bytes of a row of 64 codes

// Which product a frame is, as passed to rpf_open_frame.
enum RpfProductKind : int32_t { kRpfCib = 1, kRpfCadrg = 2 };

// Component identifiers of the location records.
enum RpfComponent : uint16_t {
  kRpfCoverage = 130,
  kRpfCompression = 131,
  kRpfDisplay = 137,
  kRpfMaskSubsection = 138,
  kRpfSpatialData = 140,
};

struct RpfHeader {
  bool present = false;
  char tag[7] = {};
  int32_t length = 0;
  uint8_t byte_order = 0;
  uint16_t section_length = 0;
  char file_name[13] = {};
  char update = ' ';
  char standard[16] = {};
  char standard_date[9] = {};
  char classification = ' ';
  char country[3] = {};
  char release[3] = {};
  uint32_t location_section = 0;
};

struct RpfLocationRecord {
  uint16_t id = 0;
  uint32_t length = 0;
  uint32_t location = 0;
};

struct RpfLocation {
  uint16_t section_length = 0;
  uint32_t table_offset = 0;
  uint16_t count = 0;
  uint16_t record_length = 0;
  uint32_t aggregate_length = 0;
  std::vector<RpfLocationRecord> records;
};

struct RpfCoverage {
  bool present = false;
  double nw_lat = 0, nw_lon = 0, sw_lat = 0, sw_lon = 0, ne_lat = 0, ne_lon = 0, se_lat = 0, se_lon = 0;
  double ns_resolution = 0, ew_resolution = 0, lat_interval = 0, lon_interval = 0;
};

struct RpfLookupRecord {
  uint16_t id = 0;
  uint32_t records = 0;
  uint16_t values = 0;
  uint16_t bits = 0;
  uint32_t offset = 0;
};

struct RpfCompression {
  uint16_t algorithm = 0;
  uint16_t lookup_count = 0;
  uint16_t parameter_count = 0;
  uint32_t lookup_table_offset = 0;
  uint16_t lookup_record_length = 0;
  std::vector<RpfLookupRecord> records;
  std::vector<std::vector<uint8_t>> tables;  // records x values bytes each
};

struct RpfColourRecord {
  uint16_t id = 0;
  uint32_t records = 0;
  uint8_t element_length = 0;
  uint16_t histogram_length = 0;
  uint32_t table_offset = 0;
  uint32_t histogram_offset = 0;
};

struct RpfConverterRecord {
  uint16_t id = 0;
  uint32_t records = 0;
  uint32_t table_offset = 0;
  uint32_t source_offset = 0;
  uint32_t target_offset = 0;
};

// The colour/grayscale section. Histogram and converter tables are passed over, not kept.
struct RpfColour {
  uint8_t offset_count = 0;
  uint8_t converter_count = 0;
  char external_name[13] = {};
  uint32_t colourmap_offset = 0;
  uint16_t offset_record_length = 0;
  std::vector<RpfColourRecord> records;
  std::vector<std::vector<uint8_t>> tables;  // records x element length bytes each
  uint32_t converter_offset = 0;
  uint16_t converter_offset_record_length = 0;
  uint16_t converter_record_length = 0;
  std::vector<RpfConverterRecord> converters;
};

struct RpfImageDescription {
  uint16_t spectral_groups = 0;
  uint16_t subframe_tables = 0;
  uint16_t band_tables = 0;
  uint16_t band_lines = 0;
  uint16_t subframes_ew = 0;
  uint16_t subframes_ns = 0;
  uint32_t columns = 0;
  uint32_t rows = 0;
  uint32_t subframe_mask_offset = 0;
  uint32_t transparency_mask_offset = 0;
};

// The mask subsection; the subframe mask holds 6 x 6 offsets when it was read whole (empty
// otherwise), all bits set for a subframe that is absent.
struct RpfMask {
  uint16_t subframe_record_length = 0;
  uint16_t transparency_record_length = 0;
  uint16_t transparent_code_length = 0;  // 0 or 8
  uint8_t transparent_code = 0;
  std::vector<uint32_t> subframe_mask;
  std::vector<uint32_t> transparency_mask;
};

struct RpfDisplay {
  uint32_t rows = 0;
  uint32_t codes_per_row = 0;
  uint8_t code_bits = 0;
};

struct RpfFrame {
  int32_t kind = 0;
  int64_t file_size = 0;
  RpfHeader header;
  RpfLocation location;
  RpfCoverage coverage;
  RpfCompression compression;
  RpfColour colour;
  RpfImageDescription image;
  RpfMask mask;
  RpfDisplay display;
};

// Reads the RPF sections of a frame whose file header has been read: 0, or -1 (the frame is
// then released). A frame is refused unless its header record is a big-endian RPFHDR of 48
// bytes, its component lengths add up, every component lies inside the file, it has four
// look-up tables of 4096 records of four 8-bit values, a colour table that covers every
// looked-up value with entries of 3 bytes at least (CADRG) or 1 (CIB), and 6 x 6 subframes of
// 256 x 256 pixels.
int32_t rpf_open_frame(NitfFile* file, int32_t kind, RpfFrame* frame);
void rpf_clear_frame(RpfFrame* frame);
void rpf_free_frame(RpfFrame* frame);
// The file location of a component, or -1 when no record names it.
int64_t rpf_component_location(const RpfFrame* frame, uint16_t id);

// Decodes frame row `row` (0 to 1535) into `count` rows of 1536 bytes (1 or 3), of the colour
// bytes `bands` (0 red, 1 green, 2 blue). 0, or -1.
int32_t cadrg_frame_row(std::FILE* stream, const RpfFrame* frame, int32_t row, int32_t count, const int32_t* bands,
                        uint8_t* out, size_t capacity);
// Decodes frame row `row` of grey values into one row of 1536 bytes. 0, or -1.
int32_t cib_frame_row(std::FILE* stream, const RpfFrame* frame, int32_t row, uint8_t* out, size_t capacity);
