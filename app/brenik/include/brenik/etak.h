// ETAK map file records: the OLD and DIME layouts, record types and fixed-column numbers.
#pragma once
#include <cstdint>

// Characters of a line as it is read, of a sort record (the line and its sequence number in
// columns 257-264), and the sort record in 4-byte words.
constexpr int32_t kEtakLine = 256;
constexpr int32_t kEtakRecord = 264;
constexpr int32_t kEtakWords = kEtakRecord / 4;
// Shape points a shape record holds, points an arc holds, and the largest sequence number
// that its 8 columns take.
constexpr int32_t kEtakShapes = 11;
constexpr int32_t kEtakMaxPoints = 500;
constexpr int32_t kEtakMaxSequence = 99999999;
// Width of one coordinate field, "F11.6".
constexpr int32_t kEtakField = 11;

// Columns (from 1) of a layout: the segment key, the D record's from and to points (x, then
// y in the next field), the S record's first shape field, and the length a D record needs to
// hold both its points.
struct EtakLayout {
  bool old = false;
  int32_t key_col = 3;
  int32_t key_len = 8;
  int32_t from_col = 69;
  int32_t to_col = 99;
  int32_t shape_col = 14;
  int32_t d_length = 120;
};
// The landmark's x and y, and the length a landmark record needs to hold them.
constexpr int32_t kEtakLandmarkCol = 66;
constexpr int32_t kEtakLandmarkLength = 87;

// The layout a header's column 9 selects: "C" OLD, anything else DIME.
EtakLayout etak_layout(char column9);

// Record types by the first column; the closing record is the sort's own.
enum class EtakType { kSegment, kShape, kAddress, kLandmark, kClosing, kOther };
EtakType etak_type(char column1);

// One "F11.6" field as the formatted input reads it: a blank field is 0; a field with a
// decimal point is taken as written; without one the last 6 digits are decimals. Leading and
// trailing blanks are ignored; an optional exponent (E or D, or a bare sign) follows. False
// for anything else (inner blanks, letters, no digit, a value that is not finite).
bool etak_real(const char* field, int32_t width, int32_t decimals, double& value);
// Whether a field is all blanks.
bool etak_blank(const char* field, int32_t width);
// Whether a point of two F11.6 fields (from the 1-based column) has a blank field.
bool etak_point_blank(const char* line, int32_t col);
// The first shape point of an S record whose x is given (not blank, not 0) and whose y is
// blank, from 1; 0 when there is none.
int32_t etak_shape_blank(const char* line, const EtakLayout& layout);
// A point of two F11.6 fields from the 1-based column of a 256-character line.
bool etak_point(const char* line, int32_t col, double& x, double& y);
// The shape points of an S record in the layout: all 22 fields are read; the points up to
// the first with x exactly 0 go into xy (at most 11 pairs), their count into n.
bool etak_shapes(const char* line, const EtakLayout& layout, double* xy, int32_t& n);
// Whether a line holds only text: no NUL and no control character other than a tab.
bool etak_text(const char* line, int32_t length);
// Whether a first line looks like a data record rather than a header: a record type D, S, A
// or L, a blank second column and a key starting in column 3.
bool etak_data_like(const char* line, int32_t length);
