// Drawing driver: the colour map of a palette display, divided into reserved system cells, cells
// handed out on demand, a grey ramp, a colour cube and cells kept back; each cell's colour in
// RGB and HSV; the cell nearest a wanted colour in one of four match spaces.
#pragma once
#include <cstdint>

// Divides the map (T at most 8192 cells). G, C and T come back as used: a grey ramp below 2
// cells is none, a cube is s x s x s cells (none for T <= 8 or C <= 7), and the grey ramp and
// the cube shrink until every range lies inside the T cells. 1, or -1 when the tables cannot be
// had (no partition then).
int16_t cmap_partition(int32_t reserved, int32_t* grey, int32_t* cube, int32_t* total, int32_t kept, int32_t max);
int16_t cmap_partition_nogrey(int32_t reserved, int32_t* cube, int32_t* total, int32_t kept, int32_t max);
int32_t cmap_cube_cells();
int32_t cmap_user_cells();
// The grey cells, plus the cube side when there is a cube.
int32_t cmap_grey_cells();
// The first cell of each range: reserved, on demand, grey, cube, kept back.
int32_t cmap_range_start(int range);
// Without a partition the default colours of cells 0 to 7; with one any cell below T; else 0s.
int16_t cmap_cell_rgb(int32_t cell, int32_t* r, int32_t* g, int32_t* b);
// Reserved and on-demand cells only: -1 for any other; 1.
int16_t cmap_set_cell(int32_t cell, int32_t r, int32_t g, int32_t b);
// The first free on-demand cell takes the colour: its number, or -1.
int32_t cmap_alloc_cell(int32_t r, int32_t g, int32_t b);
int32_t cmap_alloc_cells(int32_t count, int32_t* cells, const int32_t* reds, const int32_t* greens, const int32_t* blues);
void cmap_release_unmarked();
void cmap_release_all();

// 0 2HSV, 1 HSV, 2 RGB, 3 HUE.
void set_match_space(int32_t space);
int32_t ask_match_space();
// The nearest cell of the search range (or the cube cell, which wins ties); -1 when none.
int32_t nearest_color(int32_t r, int32_t g, int32_t b, double* distance);
// The first cell closer than 0.0001, else the nearest.
int32_t close_color(int32_t r, int32_t g, int32_t b, double* distance);

// Hue as a fraction of the circle (-1 undefined), saturation and value 0 to 1.
void rgb_to_hsv(int32_t r, int32_t g, int32_t b, float* h, float* s, float* v);
struct MatchColor {
  float h, s, v;
  int32_t r, g, b;
};
MatchColor match_color(int32_t r, int32_t g, int32_t b);
double match_distance(int32_t space, const MatchColor& wanted, const MatchColor& cell);
int16_t cmap_cmyk_to_rgb(int16_t c, int16_t m, int16_t y, int16_t k, int16_t* r, int16_t* g, int16_t* b);
void rgb_to_cmy(double r, double g, double b, double* c, double* m, double* y);
// The largest s with s^3 <= n; how often n can be halved while above 1.
int32_t cube_side(int32_t n);
int32_t log2_floor(int32_t n);
