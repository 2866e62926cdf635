// What the drawing calls share: the objects a DC has selected, the colour a pen or brush puts on
// a pixel, and spans applied to a target through its clip.
#pragma once
#include "core.h"
#include "raster.h"

namespace w32 {

// The colour a pen or brush gives pixel (x, y) of the DC (for a pattern, tiled from the DC's
// origin).
struct Source {
  uint32_t solid = 0;
  const Surface* pattern = nullptr;
  uint32_t zero = 0, one = 0xFFFFFF;  // monochrome pattern bits, resolved for the target
  bool toMono = false;                // a colour pattern into a monochrome target
  uint32_t at(int x, int y) const;
};

GdiObject* gdi_object(uint32_t h, Gdi kind);
GdiObject* dc_pen(Dc* d);
GdiObject* dc_brush(Dc* d);
const std::vector<PALETTEENTRY>& dc_palette(Dc* d);
Source pen_source(Dc* d, const GdiObject* pen, bool mono);
Source brush_source(Dc* d, const GdiObject* brush, bool mono);
// Black or white for a monochrome surface.
uint32_t to_mono(uint32_t rgb);

// Every pixel of the spans (DC coordinates) inside the clip, once: d = rop2(mode, d, source).
void apply(Target& t, const Spans& spans, const Source& src, int mode);
// Whether surface pixel (x, y) lies inside the target's clip.
bool in_clip(const Target& t, int x, int y);
// Sets the pixels (no raster operation).
void fill(Target& t, const Spans& spans, uint32_t value);
// The spans of a rectangle (DC coordinates), limited to the box.
void rect_spans(int l, int t, int r, int b, const RECT& box, Spans& out);
// Counts the call under its name and fails it when a failure is injected; otherwise the DC.
Dc* begin_call(const char* name, HDC dc);

}  // namespace w32
