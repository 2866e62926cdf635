// Device contexts as far as windows need them: the selected font, brush and pen, stock
// objects, solid brushes and the paint bracket.
#include <cstdio>

#include "core.h"

namespace w32 {

namespace {

uint32_t new_dc(uint32_t hwnd, bool memory) {
  auto d = std::make_unique<Dc>();
  d->hwnd = hwnd;
  d->memory = memory;
  d->font = stock_object(SYSTEM_FONT);
  d->brush = stock_object(WHITE_BRUSH);
  d->pen = stock_object(BLACK_PEN);
  Dc* dp = d.get();
  uint32_t h = g.dcs.add(std::move(d));
  if (!h) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  dp->self = h;
  return h;
}

uint32_t new_gdi(Gdi kind, COLORREF colour, bool null, bool stock) {
  auto o = std::make_unique<GdiObject>();
  o->kind = kind;
  o->colour = colour;
  o->null = null;
  o->stock = stock;
  GdiObject* op = o.get();
  uint32_t h = g.gdi.add(std::move(o));
  if (h) op->self = h;
  return h;
}

}  // namespace

uint32_t stock_object(int index) {
  if (index < 0 || index >= 18 || index == 9 || index == 15) return 0;
  if (g.gdi.get(g.stock[index])) return g.stock[index];
  uint32_t h = 0;
  auto font = [](LONG height, LONG weight, const char* face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    uint32_t f = new_gdi(Gdi::Font, 0, false, true);
    if (GdiObject* o = g.gdi.get(f)) o->lf = lf;
    return f;
  };
  switch (index) {
    case WHITE_BRUSH: h = new_gdi(Gdi::Brush, RGB(255, 255, 255), false, true); break;
    case LTGRAY_BRUSH: h = new_gdi(Gdi::Brush, RGB(192, 192, 192), false, true); break;
    case GRAY_BRUSH: h = new_gdi(Gdi::Brush, RGB(128, 128, 128), false, true); break;
    case DKGRAY_BRUSH: h = new_gdi(Gdi::Brush, RGB(64, 64, 64), false, true); break;
    case BLACK_BRUSH: h = new_gdi(Gdi::Brush, RGB(0, 0, 0), false, true); break;
    case NULL_BRUSH: h = new_gdi(Gdi::Brush, 0, true, true); break;
    case WHITE_PEN: h = new_gdi(Gdi::Pen, RGB(255, 255, 255), false, true); break;
    case BLACK_PEN: h = new_gdi(Gdi::Pen, RGB(0, 0, 0), false, true); break;
    case NULL_PEN: h = new_gdi(Gdi::Pen, 0, true, true); break;
    case SYSTEM_FONT: h = font(16, FW_BOLD, "System"); break;
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT: h = font(-11, FW_NORMAL, "MS Sans Serif"); break;
    default: h = font(16, FW_NORMAL, "System Fixed"); break;  // the fixed fonts
  }
  g.stock[index] = h;
  return h;
}

}  // namespace w32

using namespace w32;

HDC GetDC(HWND hwnd) {
  if (probe("GetDC")) return nullptr;
  if (hwnd && !win(hwnd)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return mk<HDC>(new_dc(hv(hwnd), false));
}

int ReleaseDC(HWND, HDC dc) {
  if (probe("ReleaseDC")) return 0;
  Dc* d = g.dcs.get(hv(dc));
  if (!d || d->memory) {
    set_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  g.dcs.take(hv(dc));
  return 1;
}

HDC CreateCompatibleDC(HDC dc) {
  if (probe("CreateCompatibleDC")) return nullptr;
  if (dc && !g.dcs.get(hv(dc))) {
    set_error(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return mk<HDC>(new_dc(0, true));
}

BOOL DeleteDC(HDC dc) {
  if (probe("DeleteDC")) return FALSE;
  if (!g.dcs.get(hv(dc))) {
    set_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  g.dcs.take(hv(dc));
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (probe("SelectObject")) return nullptr;
  Dc* d = g.dcs.get(hv(dc));
  GdiObject* o = g.gdi.get(hv(object));
  if (!d || !o) {
    set_error(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint32_t* slot = o->kind == Gdi::Font ? &d->font : o->kind == Gdi::Brush ? &d->brush : &d->pen;
  uint32_t old = *slot;
  *slot = o->self;
  return mk<HGDIOBJ>(old);
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiObject* o = g.gdi.get(hv(object));
  if (!o) {
    set_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  for (auto& [colour, brush] : g.brushes)
    if (brush == o->self) return TRUE;  // system colour brushes are never deleted
  g.gdi.take(o->self);
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  uint32_t h = stock_object(index);
  if (!h) set_error(ERROR_INVALID_PARAMETER);
  return mk<HGDIOBJ>(h);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  if (probe("CreateSolidBrush")) return nullptr;
  uint32_t h = new_gdi(Gdi::Brush, colour, false, false);
  if (!h) set_error(ERROR_NOT_ENOUGH_MEMORY);
  return mk<HBRUSH>(h);
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= COLOR_COUNT) return nullptr;
  auto it = g.brushes.find(static_cast<uint32_t>(index));
  if (it != g.brushes.end() && g.gdi.get(it->second)) return mk<HBRUSH>(it->second);
  uint32_t h = new_gdi(Gdi::Brush, GetSysColor(index), false, false);
  g.brushes[static_cast<uint32_t>(index)] = h;
  return mk<HBRUSH>(h);
}

int GetDeviceCaps(HDC dc, int index) {
  if (!g.dcs.get(hv(dc))) {
    set_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (index) {
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    default: return 0;
  }
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = win(hwnd);
  if (!w || !ps) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  uint32_t h = w->self;
  *ps = PAINTSTRUCT{};
  SIZE s = client_size(w);
  ps->rcPaint = w->update ? RECT{0, 0, s.cx, s.cy} : RECT{0, 0, 0, 0};
  bool erase = w->erase;
  w->update = w->erase = false;
  ps->hdc = mk<HDC>(new_dc(h, false));
  if (erase) ps->fErase = send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
  return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps && g.dcs.get(hv(ps->hdc))) g.dcs.take(hv(ps->hdc));
  return TRUE;
}
