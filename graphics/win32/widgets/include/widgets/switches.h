// Window layer: the display switches (environment variables read through VELK_getenv) and the
// rectangle of a new top-level window from its size and placement records.
#pragma once
#include <cstdint>

#include "win32/types.h"

// Each gives the value of its switch: a flag, a colour mode or a number.
int32_t env_dynamic_pan();     // ZEMDYNAMICPAN "on..." in the program ZEMEDIT only; default 0
int32_t env_canvas_color();    // CANVASCOLOR "white..." 0, else 1; default 1
int32_t env_use_draw_buffer();  // ZEMUSEDRAWBUFFER "off..." 0; default 1
// ZEMMAXBUFPOINTS and ZEMMAXBUFARCS: a whole number of at least 511 points or 2 lines; anything
// else (not a number, too small) gives the default 12000 or 1500 with a warning.
int32_t env_max_buf_points();
int32_t env_max_buf_arcs();
int32_t env_use_backing_store();  // USEBACKINGSTORE "off..." 0; default 1
int32_t env_mdi_app();            // ZEMMDIAPP "on..." 1; default 0
int32_t env_pen();                // MOSTYL "off..." 0; default 1
// CROSSHAIRCOLOR as its text ("" when unset).
const char* env_crosshair_color_name();
// Its colour from the colour-name file as RGB; white when unset, for a name the file does not
// hold and when the file cannot be read.
int32_t env_crosshair_color();
int32_t env_pan_zoom();      // ZEMPANZOOM "off..." 0; default 1
int32_t env_window_stats();  // ZEMWINDOWSTATS "off..." 0; default 1
// The canvas colour that env_canvas_color gives when the command runs embedded; returns it.
int32_t set_canvas_color(int32_t colour);

struct WindowSize {
  int32_t mode;  // 0 default, 1 the whole frame, 2 the canvas area (a menu bar is added)
  int32_t width, height;
};
struct WindowPlacement {
  int32_t kind;       // -99999 none, -1 staggered, 0 absolute, 1-6 against, 11-19 point on point
  int32_t x, y;       // absolute position, or the offset of kind 6
  int32_t reference;  // -2 view 0's frame, >= 0 a dialog, <= -10 view (-ref - 10), else the screen
  int32_t point;      // 0 upper-left moved by (dx, dy), 11-19 the reference's nine points
  int32_t dx, dy;
};

// Finds the window of a placement reference (views and dialogs register theirs): 1 with the
// window (null for none), or the failed lookup's status. Without a finder every reference is the
// screen.
using ReferenceWindowFinder = int16_t (*)(int32_t reference, HWND* window);
void window_set_reference_finder(ReferenceWindowFinder finder);

int16_t window_size_by_kind(int32_t kind, WindowSize* size);
int16_t window_initial_rect(int32_t reserved, const WindowPlacement* place, WindowSize* size, RECT* rect);
int16_t window_frame_size(WindowSize* size, int16_t* width, int16_t* height);
int16_t window_position(int32_t reserved, const WindowPlacement* place, int16_t width, int16_t height, int16_t* x,
                        int16_t* y);
int16_t window_cascade_next(int16_t* value);
int16_t window_anchor_point(int32_t reference, int32_t reserved, int32_t point, int32_t dx, int32_t dy, int16_t* ax,
                            int16_t* ay, int16_t* rw, int16_t* rh);
int16_t window_place(int16_t w, int16_t h, int32_t kind, int16_t ax, int16_t ay, int16_t rw, int16_t rh, int16_t ox,
                     int16_t oy, int16_t* x, int16_t* y);
// Tests: the cascade counter back at 50, no finder, the embedded canvas colour 1.
void switches_reset_for_tests();
