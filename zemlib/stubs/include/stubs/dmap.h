// Placeholders of the map-display module, the object bounds of the canvases, the default
// redraw call-back and the projection transformation.
#pragma once
#include <cstdint>
#include "base/fstr.h"

void DMAP01();
void DMAP02(const int32_t& canvas);
void DMAP03(const int32_t& canvas);
void DMAP04(const double& x, const double& y);
void DMAP05(const int32_t& code, const double& x, const double& y);
void DMAP06(const int32_t& canvas, const double& dx, const double& dy, const int32_t& code);
void DMAP07(const int32_t& view, const double& x, const double& y);
void DMAP08(const int32_t& view, const int32_t& zoom, const double& x1, const double& y1, const double& x2,
            const double& y2);
void DMAP09(const int32_t& view, const int32_t& zero, const double& x, const double& y);
// Pane drawing and pane selection: number, text and its length, three values, result (left).
void DMAP10(const int32_t& number, Fstr text, const int32_t& length, const int32_t& v1, const int32_t& v2,
            const int32_t& v3, int32_t& result);
void DMAP18(const int32_t& number, Fstr text, const int32_t& length, const int32_t& v1, const int32_t& v2,
            const int32_t& v3, int32_t& result);
void DMAP11(const int32_t& canvas, int32_t& out);
void DMAP12(const int32_t& value);
void DMAP13(const double& x, const double& y, const int32_t& canvas);
void DMAP14(const int32_t& canvas, int32_t& out);
void DMAP15(const int32_t& a, const int32_t& b, const int32_t& c);
void DMAP16(const int32_t& canvas, const double& x, const double& y, int32_t& out);
void DMAP17(const int32_t& a, const int32_t& b, const int32_t& c);
void DMAP19(const int32_t& a);
// Symbol test: result 1 (every symbol is defined).
void DMAP20(const int32_t& symbol_class, const int32_t& symbol, int32_t& result);
// Pan/Zoom menu flag of a new view: 0.
void DMAP21(const int32_t& type, int32_t& flag);
void DMAP22(const int32_t& type, int32_t& out);

// Object bounds of the canvases: four doubles (xmin, ymin, xmax, ymax) per object number 1 to
// kObjectBounds. Nothing stores any, so all read 0.
constexpr int32_t kObjectBounds = 256;
struct ObjectBoundsBlock {
  double bounds[kObjectBounds][4] = {};
};
extern ObjectBoundsBlock objbnd;
// The four bounds of object n (1 to kObjectBounds); nothing is written for any other n.
void GTOBND(const int32_t& n, double& xmin, double& ymin, double& xmax, double& ymax);

// The default redraw call-back of a canvas, and its form for the NUL-terminated side.
void REDRAW(const int16_t& canvas);
void redrawC(int16_t* canvas);
// The reverse of a 2 x 3 affine (two rows of three coefficients: multiply x, multiply y, add a
// constant). Status 0 with the reverse written; -1 for a singular affine (the reverse is left
// as it was).
void DUMTRN(double* forward, double* reverse, int32_t& status);
