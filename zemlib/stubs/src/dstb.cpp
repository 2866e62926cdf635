// Placeholders of the display lists and the map display's lists.
#include <cstring>
#include <string>

#include "stubs/dmap.h"
#include "stubs/dstb.h"
#include "stubs/recorder.h"

namespace {

// The empty placeholders behind the NUL-side forms.
void view_request() {}
void extent_request(const char*, int32_t) {}
int32_t select_window(int32_t) { return 0; }

// Null counts as length 0, because strlen must not be given a null pointer.
int32_t text_length(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

}  // namespace

void dstbC01(int32_t v) { stub_note("dstbC01", {double(v)}); }
// The caller's code reaches only the record; the result is that of DSTB08, called with a fixed 0.
int32_t dstbC02(int32_t c) {
  stub_note("dstbC02", {double(c)});
  const int32_t code = 0;
  return DSTB08(code);
}
// With no named parameter the arguments cannot be read, so the record holds the name alone.
void dstbC03(...) {
  stub_note("dstbC03", {});
  view_request();
}
int32_t dstbC04(int32_t canvas, const char* caption) {
  stub_note("dstbC04", {double(canvas)}, caption);
  extent_request(caption, text_length(caption));
  return 1;
}
int32_t dstbC05(int32_t window) {
  stub_note("dstbC05", {double(window)});
  return select_window(window);
}

// Leaves two records while recording: for the text "road", dstbC06 with four numbers, then DMAP10
// with five, the extra one being the length 4.
int32_t dstbC06(int32_t number, const char* text, int32_t v1, int32_t v2, int32_t v3) {
  stub_note("dstbC06", {double(number), double(v1), double(v2), double(v3)}, text);
  int32_t result = 0;
  const int32_t n = text_length(text);
  // A null text becomes an empty field of length 0. The cast only satisfies Fstr's constructor;
  // DMAP10 does not write to the text.
  DMAP10(number, Fstr(const_cast<char*>(text ? text : ""), n), n, v1, v2, v3, result);
  return 0;
}
int32_t dstbC07(int32_t number, const char* text, int32_t v1, int32_t v2, int32_t v3) {
  stub_note("dstbC07", {double(number), double(v1), double(v2), double(v3)}, text);
  int32_t result = 0;
  const int32_t n = text_length(text);
  // Same path as dstbC06, but through DMAP18.
  DMAP18(number, Fstr(const_cast<char*>(text ? text : ""), n), n, v1, v2, v3, result);
  return 0;
}
void dstbC08(int32_t v) { stub_note("dstbC08", {double(v)}); }
void dstbC09(int32_t* feature) {
  stub_note("dstbC09", {});
  if (feature) *feature = 0;
}
void dstbC10(const char* layer, int32_t kind, const char* subclass, int32_t option, int32_t* selected,
             int32_t* total) {
  // A record has one text, so both names are joined with a bar: "roads" and "main" give
  // "roads|main", two nulls give "|".
  if (stub_recording())
    stub_note("dstbC10", {double(kind), double(option)}, (std::string(layer ? layer : "") + "|" + (subclass ? subclass : "")).c_str());
  if (selected) *selected = 0;
  if (total) *total = 0;
}

void DSTB01(Fstr, Fstr, Fstr, const int32_t&, const int32_t&, int32_t& count, int32_t& status) {
  count = 0;
  status = 0;
}
void DSTB02(Fstr, Fstr, const int32_t&, int32_t& count, int32_t& status) {
  count = 0;
  status = 0;
}
void DSTB03(Fstr, const int32_t&, int32_t&) {}
// The name field is not touched, so callers must test end before using it.
void DSTB04(const int32_t&, const int32_t&, const int32_t&, Fstr, int32_t& end) { end = 1; }
void DSTB05(Fstr, const int32_t&, Fstr, int32_t& end) { end = 1; }
void DSTB06(const int32_t&) {}
void DSTB07(Fstr, const int32_t&, Fstr, int32_t& end) { end = 1; }
int32_t DSTB08(const int32_t&) { return 0; }
