// nitffix: NITF 2.0 files byte by byte from the field tables of the format, NITF 2.1 files (as
// GDAL writes them) read into the same description, the changes of image layout that GDAL
// cannot write (IMODE P and S, 1 and 12 bits a sample, masked blocks), JPEG stream surgery, and
// CADRG and CIB frames with their reference decode. Test code: it shares nothing with the
// readers of rasterfmt.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nitffix {

struct Error {
  std::string text;
};

// ---- NITF 2.0 ------------------------------------------------------------------------------------
struct Band {
  std::string irepband = "  ", isubcat = "      ";
  char ifc = 'N';
  std::string imflt = "   ";
  int nluts = 0;
  int nelut = 0;
  std::string lutd;  // nluts x nelut bytes
};

// One image segment. `raw` replaces the text of a field as written, by its name ("NBANDS",
// "IC", ...): the bytes given, whatever the field's width, to make damaged subheaders.
struct Image {
  std::string iid = "Missing", idatim = "20240101000000", tgtid, ititle, isclas = "U";
  std::string isdwng = "      ", isdevt;
  std::string isorce = "Unknown";
  int nrows = 0, ncols = 0;
  std::string pvtype = "INT", irep = "MONO", icat = "VIS";
  int abpp = 8;
  char pjust = 'R';
  char icords = 'N';
  std::string igeolo;
  std::vector<std::string> icom;
  std::string ic = "NC", comrat = "    ";
  std::vector<Band> bands;
  int isync = 0;
  char imode = 'B';
  int nbpr = 1, nbpc = 1, nppbh = 0, nppbv = 0, nbpp = 8;
  int idlvl = 1, ialvl = 0;
  std::string iloc = "0000000000", imag = "1.0 ";
  std::string udid;   // the user-defined image data after their overflow field (UDIDL = size + 3)
  std::string ixshd;  // the extended subheader data after their overflow field
  std::string data;   // the image data
  std::map<std::string, std::string> raw;
};

struct File {
  std::string fhdr = "NITF02.00";
  int clevel = 3;
  std::string stype = "BF01", ostaid = "NITFFIX", fdt = "20240101000000", ftitle, fsclas = "U";
  std::string fsdwng = "      ", fsdevt;
  std::string oname, ophone;
  std::string udhd;  // the user-defined header data after their overflow field
  std::string xhd;   // the extended header data with their overflow field
  std::vector<Image> images;
  std::vector<std::pair<std::string, std::string>> des;  // subheader and data of each DES
  std::map<std::string, std::string> raw;  // as Image::raw, for the file header ("LI0": LI of image 0)
};

// The bytes of the file: header, then each image's subheader and data, then the DES segments.
std::string write20(const File& f);
// The image subheader of image i alone (what write20 puts before its data).
std::string image_subheader20(const Image& im);

// Reads a NITF 2.1 file (the fields GDAL writes) into the description; the file header fields
// that NITF 2.0 lacks are dropped. Throws Error.
File read21(const std::string& bytes);
// Reads a NITF 2.0 file written by write20 (for the fixture tools' own checks). Throws Error.
File read20(const std::string& bytes);

// ---- Layout changes of an uncompressed image (IC "NC", IMODE B) -----------------------------
// Re-interleaves the blocks: 'P' (by pixel) or 'S' (band sequential).
void set_imode(Image& im, char imode);
// Packs samples of 8 or 16 bits into `nbpp` bits (1 or 12), most significant bit first; every
// value must fit.
void pack_bits(Image& im, int nbpp);
// Makes the image masked ("NM"): a mask table with a block mask (the listed blocks absent) and
// the pad pixel value when given; the absent blocks' data are left out.
void mask_blocks(Image& im, const std::vector<int>& absent, std::optional<int> pad);

// ---- JPEG streams ------------------------------------------------------------------------------
// The stream without its DQT segments and with an APP6 "NITF" segment after SOI that names the
// default quantisation level.
std::string strip_quant_tables(const std::string& jpeg, int level);
// Width, height and components of a baseline JPEG stream (from its SOF).
void jpeg_size(const std::string& jpeg, int* width, int* height, int* components);

// ---- CADRG and CIB frames ------------------------------------------------------------------------
struct Frame {
  bool cib = false;
  int colours = 32;                   // entries of the colour (or grey) table
  std::vector<int> absent_subframes;  // 0 to 35, marked absent in the subframe mask
  std::optional<int> transparent;     // the transparent output pixel code
  bool coverage = true;               // a coverage section (component 130)
  uint32_t seed = 1;
  // Damage for the refusal tests.
  std::string header_length = "00048";
  char byte_order = 0;
  int lookup_records = 4096;  // as the look-up offset records state it
  int colour_records = 0;     // entries written in the colour table (0: `colours`)
  std::map<std::string, std::string> image_raw;  // as Image::raw
};

// The frame file, and its reference decode: 1536 rows of 1536 samples of red, green and blue
// (CADRG) or grey (CIB), with absent subframes and transparent codes 0.
std::string frame_file(const Frame& f);
std::vector<uint8_t> frame_reference(const Frame& f);
// The values the look-up tables give (the colour indices), before the colour table.
std::vector<uint8_t> frame_indices(const Frame& f);
// Entry i of the colour table: red, green, blue (CIB: grey in red).
std::vector<uint8_t> frame_colour(const Frame& f, int i);

// ---- Files -----------------------------------------------------------------------------------------
std::string load(const std::string& path);
void save(const std::string& path, const std::string& bytes);

}  // namespace nitffix
