// rasterfmt: NITF 2.0 files: the file header with its segment-length groups, the image and
// data-extension subheaders, the image data mask table, segment offsets, the header writers
// (nitf_), and the rows of uncompressed images.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int32_t kNitfMaxBands = 9;
constexpr int32_t kNitfMaxComments = 9;
constexpr int32_t kNitfMaxLuts = 4;
constexpr int32_t kNitfMaxLutEntries = 65536;
constexpr uint32_t kNitfAbsentBlock = 0xFFFFFFFFu;  // a block mask entry of a block not stored

// Segment kinds, numbered as their length groups follow one another in the file header.
enum NitfSegmentKind : int32_t {
  kNitfImageSegment = 1,
  kNitfSymbolSegment = 2,
  kNitfLabelSegment = 3,
  kNitfTextSegment = 4,
  kNitfDesSegment = 5,
  kNitfResSegment = 6,
};

// The count and the subheader and data lengths of one segment kind.
struct NitfSegmentGroup {
  int16_t count = 0;
  std::vector<int64_t> subheader_lengths;
  std::vector<int64_t> data_lengths;
};

// One open NITF file. Text fields hold their width of characters and a NUL; numbers are held as
// converted from their decimal text.
struct NitfFile {
  std::FILE* stream = nullptr;
  int64_t file_size = 0;  // bytes of a file opened for reading
  char fhdr[10];
  int16_t clevel;
  char stype[5];
  char ostaid[11];
  char fdt[15];
  char ftitle[81];
  char fsclas;
  char fscode[41];
  char fsctlh[41];
  char fsrel[41];
  char fscaut[21];
  char fsctln[21];
  char fsdwng[7];
  char fsdevt[41];  // empty unless FSDWNG is "999998"
  int32_t fscop;
  int32_t fscpys;
  char encryp;
  char oname[28];
  char ophone[19];
  int64_t fl;
  int64_t hl;
  NitfSegmentGroup groups[6];  // kinds 1 to 6 at 0 to 5
  int32_t udhdl;
  int32_t udhofl;
  std::vector<uint8_t> udhd;  // UDHDL - 3 bytes
  int32_t xhdl;
  std::vector<uint8_t> xhd;  // XHDL bytes, the overflow field first
};

struct NitfBandInfo {
  char irepband[3];
  char isubcat[7];
  char ifc;
  char imflt[4];
  int16_t nluts;
  int32_t nelut;
  std::vector<uint8_t> lutd;  // the NLUTS tables one after the other, NELUT bytes each
};

struct NitfImageSubheader {
  char im[3];
  char iid[11];
  char idatim[15];
  char tgtid[18];
  char ititle[81];
  char isclas;
  char iscode[41];
  char isctlh[41];
  char isrel[41];
  char iscaut[21];
  char isctln[21];
  char isdwng[7];
  char isdevt[41];
  char encryp;
  char isorce[43];
  int32_t nrows;
  int32_t ncols;
  char pvtype[4];
  char irep[9];
  char icat[9];
  int16_t abpp;
  char pjust;
  char icords;
  char igeolo[61];
  int16_t nicom;
  char icom[kNitfMaxComments][81];
  char ic[3];
  char comrat[5];
  int16_t nbands;
  NitfBandInfo bands[kNitfMaxBands];
  int16_t isync;
  char imode;
  int32_t nbpr;
  int32_t nbpc;
  int32_t nppbh;
  int32_t nppbv;
  int16_t nbpp;
  int16_t idlvl;
  int16_t ialvl;
  char iloc[11];
  char imag[5];
  int32_t udidl;
  int32_t udofl;
  std::vector<uint8_t> udid;  // UDIDL - 3 bytes
  int32_t ixshdl;
  int32_t ixsofl;
  std::vector<uint8_t> ixshd;  // IXSHDL - 3 bytes
};

struct NitfDesSubheader {
  char de[3];
  char destag[26];
  int32_t desver;
  char desclas;
  char descode[41];
  char desctlh[41];
  char desrel[41];
  char descaut[21];
  char desctln[21];
  char desdwng[7];
  char desdevt[41];
  char desoflw[7];
  int32_t desitem;
  int32_t desshl;
  std::vector<uint8_t> desshf;
  std::vector<uint8_t> data;
};

// The image data mask table of a masked image. The block and pad offsets are held per band
// table: NBANDS tables (the offset of each band's data of each block), or one table for images
// interleaved by pixel (IMODE P), each of NBPR x NBPC offsets from the first block's data.
struct NitfMaskTable {
  uint32_t imdatoff = 0;
  uint16_t bmrlnth = 0;
  uint16_t tmrlnth = 0;
  uint16_t tpxcdlnth = 0;
  std::vector<uint8_t> tpxcd;
  std::vector<std::vector<uint32_t>> block_offsets;
  std::vector<std::vector<uint32_t>> pad_offsets;
};

// ---- Files and headers ------------------------------------------------------------------------
// Opens the file. Mode "rb" reads the whole file header; a header that is not a NITF 2.0 one,
// or whose lengths, offsets or counts are impossible for the file, is refused (the record is
// left closed and blank). Any other mode leaves the record blank for the writers. 0, or -1.
int32_t nitf_open_file(const char* path, const char* mode, NitfFile* file);
// Closes the stream and releases every table: 0; -1 for a missing record.
int32_t nitf_close_file(NitfFile* file);
// Blanks every text field to spaces and zeroes every number and table.
void nitf_blank_file(NitfFile* file);

// The byte offset of segment `index` of a kind (1 to 6): HL plus the subheader and data lengths
// of every segment before it; kind 0 gives 0. -1 for a kind outside 0 to 6, a negative index or
// a missing record.
int64_t nitf_segment_offset(int32_t kind, int32_t index, const NitfFile* file);

// Reads image subheader n (0 to NUMI - 1): 0, or -1 with the record cleared.
int32_t nitf_read_image_subheader(int32_t index, NitfFile* file, NitfImageSubheader* sub);
void nitf_clear_image_subheader(NitfImageSubheader* sub);
void nitf_free_image_subheader(NitfImageSubheader* sub);

// Reads DES subheader n (0 to NUMDES - 1) and, when it has subheader fields, its data: 0, or -1.
int32_t nitf_read_des_subheader(int32_t index, NitfFile* file, NitfDesSubheader* des);
void nitf_clear_des_subheader(NitfDesSubheader* des);
void nitf_free_des_subheader(NitfDesSubheader* des);

// 1 when IC is "NM", "M0", "M3" or "M4" (any case), else 0.
int32_t nitf_is_masked(const NitfImageSubheader* sub);
// Reads the mask table of image n: 0 (also for an image that is not masked), or -1.
int32_t nitf_read_mask_table(int32_t index, NitfFile* file, const NitfImageSubheader* sub, NitfMaskTable* mask);
void nitf_clear_mask_table(NitfMaskTable* mask);
void nitf_free_mask_table(const NitfImageSubheader* sub, NitfMaskTable* mask);

// Writes the file header at offset 0 of a stream open for writing: 0, or -1 when a field does
// not fit its width.
int32_t nitf_write_file_header(NitfFile* file);
// Writes image subheader n at its segment offset: 0, or -1.
int32_t nitf_write_image_subheader(int32_t index, NitfFile* file, const NitfImageSubheader* sub);

// ---- Image layout -------------------------------------------------------------------------------
// 0 when the subheader describes an image whose pixels can be read: NROWS, NCOLS, NPPBH, NPPBV,
// NBPR and NBPC at least 1 with NBPR x NPPBH covering NCOLS by less than one block (and NBPC x
// NPPBV likewise), NBPP 1 to 16, ABPP not above NBPP; else -1.
int32_t nitf_check_layout(const NitfImageSubheader* sub);
// The byte offset of the image data of image n (its segment offset plus LISH), or -1.
int64_t nitf_image_data_offset(int32_t index, const NitfFile* file);
// The data length LI of image n, or -1.
int64_t nitf_image_data_length(int32_t index, const NitfFile* file);

// ---- Uncompressed rows ("NC", "NM") ---------------------------------------------------------------
// The rows of a block follow one another in the file (for each band in IMODE B and S, with
// every band in P): a reader of rows going down the image reads, for each block column and
// segment, one window of the rows below too (up to kNitfRowWindow bytes, never past the block),
// so that a row costs a read per window rather than per segment. At most one block row is held.
constexpr size_t kNitfRowWindow = 256 * 1024;
struct NitfRowWindows {
  struct Window {
    int64_t first = -1;  // file offset of bytes[0]
    size_t length = 0;   // bytes read into it (followed by three zero bytes)
    std::vector<uint8_t> bytes;
  };
  const NitfImageSubheader* sub = nullptr;  // the image the windows belong to (emptied when it closes)
  std::vector<Window> windows;              // block column x band (one band in IMODE P)
};

// Reads image row `row` of image 0 for the chosen bands (0-based band numbers, 1 or 3 of them)
// into `out`: one row of NCOLS samples per chosen band, bytes for NBPP up to 8, 16-bit words
// for NBPP 9 to 16. `capacity` is the size of `out` in bytes. A masked image ("NM") needs its
// mask table: its blocks start at IMDATOFF, and blocks that are not stored read as the pad
// pixel value. Without windows each segment of the row is read by itself. 0, or -1.
int32_t nitf_read_raw_row(NitfFile* file, const NitfImageSubheader* sub, const NitfMaskTable* mask,
                          const int32_t* bands, int32_t count, int32_t row, void* out, size_t capacity,
                          NitfRowWindows* windows = nullptr);
