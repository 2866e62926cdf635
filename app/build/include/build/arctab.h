// arctab: the open arcs and their points (arc_table in the workspace, point_table).
#pragma once
#include <cstdint>

// arc_table header words (from the base word B) and the fields of a record in use (from the
// arc id, which is the workspace word of its record).
constexpr int32_t kArcMarker = -6666;
constexpr int32_t kArcRecWords = 7;
enum ArcField : int32_t {
  kArcValue = 0,      // attribute word (KORVEL: grid value)
  kArcFrom = 1,       // > 0 node, < 0 minus the active segment carrying this open end, 0 not set
  kArcTo = 2,
  kArcPoints = 3,
  kArcFirst = 4,      // point pointer of the first point (from end), 0 = none
  kArcLast = 5,       // point pointer of the last point (to end)
  kArcAncestors = 6,  // head of the ancestor list
};

struct ArcTableBlock {
  int32_t base = 0;      // B, 0 before ARCINI
  int32_t arc_unit = 0;  // the ARC file and ancestry file of ARCWRT
  int32_t anc_unit = 0;
};
extern ArcTableBlock arcblk;

// point_table: 32000 records of 6 words; pointer p = 1, 7, 13, ..., 191995.
constexpr int32_t kPointCapacity = 32000;
constexpr int32_t kPointWords = 6;
constexpr int32_t kPointLimit = kPointCapacity * kPointWords;  // pointers lie in 1 .. 192000
struct PointTableBlock {
  int32_t next[kPointCapacity] = {};
  double xy[kPointCapacity][2] = {};
  int32_t head = 0;
  int32_t inuse = 0;
  int32_t capacity = kPointCapacity;
};
extern PointTableBlock pntblk;

// Arc table.
void ARCRIN(const int32_t& arc_unit, const int32_t& anc_unit, const int32_t& base, const int32_t& length,
            const int32_t& narc);
void ARCINI(const int32_t& base, const int32_t& size);
void ARCPUT(const int32_t& base, int32_t& arc, const int32_t& value, const int32_t& from, const int32_t& to,
            const int32_t& points, const int32_t& first, const int32_t& last);
void ARCDLT(const int32_t& base, const int32_t& arc);
void ARCNEW(int32_t& arc, const int32_t& value, const int32_t& from, const int32_t& to);
int32_t ARCVAL(const int32_t& arc);
void ARCSVL(const int32_t& arc, const int32_t& value);
void ARCWGT(const int32_t& arc, int32_t& weight);
void ARCPNT(const int32_t& arc, const double* point, const int32_t& end_code, const int32_t& ancestor);
void ARCNOD(const int32_t& arc, const int32_t& node, const int32_t* pair, const int32_t& side, const int32_t& sequence);
void ARCJON(const int32_t& arc1, const int32_t& arc2, const int32_t* pair, const int32_t& side,
            const int32_t& sequence);
// Consistency check of one open arc; every failure is fatal.
void ARCCHK(const int32_t& arc, const int32_t& checkback);
// Word k of the record of |arc| (fatal "BAD ARCPTR (<routine>)" when |arc| is no record).
int32_t& ARCFLD(const int32_t& arc, int32_t k, const char* routine);

// Point table.
void PNTINI();
void PNTPUT(int32_t& p, const double* point, const int32_t& next);
void PNTGET(const int32_t& p, double* point, int32_t& next);
void PNTDEL(const int32_t& p);
void PNTREV(const int32_t& head, int32_t& newhead, const int32_t& tail);
double PNTSTA(const int32_t& code);
