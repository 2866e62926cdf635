// The font catalogue: each face maps to one file of the Debian package fonts-dejavu-core, read
// with FreeType only when a font is first needed; metrics come from unhinted advances in font
// units, so they are the same on every machine with that package. The FreeType library itself
// is loaded then too, so that a command that never measures a text never loads it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <tuple>
#include <cstdio>
#include <cstring>

#include "core.h"

namespace w32 {

namespace {

// The Japanese face under its Shift-JIS name.
constexpr const char kGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

constexpr W32FaceInfo kFaces[] = {
    {"System", "DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf", false},
    {"System Fixed", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", true},
    {"Courier New", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", true},
    {"MS Sans Serif", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", false},
    {"Courier", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", true},
    {kGothic, "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", true},
};
constexpr int kFaceCount = sizeof kFaces / sizeof kFaces[0];
constexpr const char* kFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"};
constexpr int kFileCount = 4;
constexpr const char* kDebianDir = "/usr/share/fonts/truetype/dejavu";

struct FontFile {
  bool loaded = false;
  int upem = 1000, ascender = 800, descender = -200, maxAdvance = 600;
  int advance[256] = {};  // font units, by byte (Latin-1)
};

std::string g_dir = kDebianDir;
FontFile g_files[kFileCount];
std::map<std::tuple<int, bool, int>, std::unique_ptr<FontFace>> g_cache;

std::string path_of(int file) { return g_dir + "/" + kFiles[file]; }

int file_index(const char* name) {
  for (int i = 0; i < kFileCount; ++i)
    if (std::strcmp(kFiles[i], name) == 0) return i;
  return 0;
}

// The few FreeType calls the catalogue makes, from the library loaded on first use.
struct FreeType {
  bool tried = false;
  FT_Library lib = nullptr;
  decltype(&FT_New_Face) newFace = nullptr;
  decltype(&FT_Get_Char_Index) charIndex = nullptr;
  decltype(&FT_Get_Advance) advance = nullptr;
  decltype(&FT_Done_Face) doneFace = nullptr;
};

FreeType& freetype() {
  static FreeType ft;
  if (ft.tried) return ft;
  ft.tried = true;
  void* so = ::dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!so) return ft;
  auto init = reinterpret_cast<decltype(&FT_Init_FreeType)>(::dlsym(so, "FT_Init_FreeType"));
  ft.newFace = reinterpret_cast<decltype(&FT_New_Face)>(::dlsym(so, "FT_New_Face"));
  ft.charIndex = reinterpret_cast<decltype(&FT_Get_Char_Index)>(::dlsym(so, "FT_Get_Char_Index"));
  ft.advance = reinterpret_cast<decltype(&FT_Get_Advance)>(::dlsym(so, "FT_Get_Advance"));
  ft.doneFace = reinterpret_cast<decltype(&FT_Done_Face)>(::dlsym(so, "FT_Done_Face"));
  if (!init || !ft.newFace || !ft.charIndex || !ft.advance || !ft.doneFace || init(&ft.lib) != 0) ft.lib = nullptr;
  return ft;
}

const FontFile& file(int i) {
  FontFile& f = g_files[i];
  if (f.loaded) return f;
  f.loaded = true;
  FreeType& ft = freetype();
  if (!ft.lib) {
    wait_failure(ERROR_FONT_FILE_MISSING, "The FreeType library libfreetype.so.6 cannot be loaded: install the Debian package libfreetype6");
    return f;
  }
  FT_Face face = nullptr;
  std::string path = path_of(i);
  if (ft.newFace(ft.lib, path.c_str(), 0, &face) != 0) {
    wait_failure(ERROR_FONT_FILE_MISSING, "Font file " + path + " is missing: install the Debian package fonts-dejavu-core");
    return f;
  }
  f.upem = face->units_per_EM ? face->units_per_EM : 2048;
  f.ascender = face->ascender;
  f.descender = face->descender;
  f.maxAdvance = face->max_advance_width;
  for (int c = 0; c < 256; ++c) {
    FT_UInt glyph = ft.charIndex(face, static_cast<FT_ULong>(c));
    FT_Fixed adv = 0;
    if (ft.advance(face, glyph, FT_LOAD_NO_SCALE, &adv) == 0) f.advance[c] = static_cast<int>(adv);
  }
  ft.doneFace(face);
  return f;
}

int rnd(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

const FontFace* resolve_font(const LOGFONTA& lf) {
  int face = 0;  // "System" stands in for every face the catalogue does not hold exactly
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
  for (int i = 0; i < kFaceCount; ++i)
    if (std::strcmp(kFaces[i].face, name) == 0) face = i;
  const W32FaceInfo& info = kFaces[face];
  bool bold = lf.lfWeight >= 600;
  int fi = file_index(bold ? info.boldFile : info.file);
  const FontFile& f = file(fi);
  int cell = f.ascender - f.descender;
  int em = lf.lfHeight < 0 ? -lf.lfHeight : rnd((lf.lfHeight ? lf.lfHeight : 16) * static_cast<double>(f.upem) / (cell > 0 ? cell : f.upem));
  if (em <= 0) em = 1;
  auto key = std::make_tuple(face, bold, em);
  auto it = g_cache.find(key);
  if (it != g_cache.end()) return it->second.get();
  auto ff = std::make_unique<FontFace>();
  ff->info = &info;
  ff->bold = bold;
  ff->em = em;
  ff->file = fi;
  ff->scale = static_cast<double>(em) / f.upem;
  TEXTMETRICA& tm = ff->tm;
  tm.tmAscent = rnd(f.ascender * ff->scale);
  tm.tmDescent = rnd(-f.descender * ff->scale);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = tm.tmHeight - em;
  long letters = 0;
  for (int c = 'A'; c <= 'Z'; ++c) letters += f.advance[c] + f.advance[c + ('a' - 'A')];
  tm.tmAveCharWidth = rnd(letters * ff->scale / 52.0);
  tm.tmMaxCharWidth = rnd(f.maxAdvance * ff->scale);
  tm.tmWeight = bold ? FW_BOLD : FW_NORMAL;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 32;
  tm.tmLastChar = 255;
  tm.tmDefaultChar = '?';
  tm.tmBreakChar = ' ';
  tm.tmPitchAndFamily = static_cast<BYTE>((info.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE |
                                          (info.fixedPitch ? FF_MODERN : FF_SWISS));
  tm.tmCharSet = face == kFaceCount - 1 ? SHIFTJIS_CHARSET : (lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet);
  const FontFace* out = ff.get();
  g_cache[key] = std::move(ff);
  return out;
}

int text_width(const FontFace* f, const char* text, int length) {
  if (!f || !text) return 0;
  const FontFile& file = g_files[f->file];
  long units = 0;
  for (int i = 0; i < length && text[i]; ++i) units += file.advance[static_cast<unsigned char>(text[i])];
  return rnd(units * f->scale);
}

const FontFace* font_of(uint32_t hfont) {
  GdiObject* o = g.gdi.get(hfont);
  if (!o || o->kind != Gdi::Font) o = g.gdi.get(stock_object(SYSTEM_FONT));
  if (!o->resolved) o->resolved = resolve_font(o->lf);
  return o->resolved;
}

const FontFace* window_font(Window* w) { return font_of(w ? w->font : 0); }

void reset_fonts() {}

}  // namespace w32

using namespace w32;

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (probe("CreateFontIndirect")) return nullptr;
  if (!lf) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<GdiObject>();
  o->kind = Gdi::Font;
  o->lf = *lf;
  o->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  GdiObject* op = o.get();
  uint32_t h = g.gdi.add(std::move(o));
  if (!h) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  op->self = h;
  return mk<HFONT>(h);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf{height, width, escapement, orientation, weight, static_cast<BYTE>(italic), static_cast<BYTE>(underline),
              static_cast<BYTE>(strikeOut), static_cast<BYTE>(charSet), static_cast<BYTE>(outPrecision),
              static_cast<BYTE>(clipPrecision), static_cast<BYTE>(quality), static_cast<BYTE>(pitchAndFamily), {}};
  if (face) std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
  return CreateFontIndirectA(&lf);
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  GdiObject* o = g.gdi.get(hv(object));
  if (!o) {
    set_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (o->kind != Gdi::Font) {
    set_error(ERROR_NOT_SUPPORTED);
    return 0;
  }
  if (!out) return static_cast<int>(sizeof(LOGFONTA));
  if (size < static_cast<int>(sizeof(LOGFONTA))) {
    set_error(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, &o->lf, sizeof(LOGFONTA));
  return static_cast<int>(sizeof(LOGFONTA));
}

namespace {
const FontFace* dc_font(HDC dc) {
  Dc* d = g.dcs.get(hv(dc));
  if (!d) {
    set_error(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return font_of(d->font);
}
}  // namespace

int GetTextFaceA(HDC dc, int size, LPSTR out) {
  const FontFace* f = dc_font(dc);
  if (!f) return 0;
  size_t n = std::strlen(f->info->face);
  if (!out) return static_cast<int>(n + 1);
  if (size <= 0) return 0;
  n = std::min<size_t>(n, static_cast<size_t>(size - 1));
  std::memcpy(out, f->info->face, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out) {
  const FontFace* f = dc_font(dc);
  if (!f || !out) return FALSE;
  *out = f->tm;
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* out) {
  if (probe("GetTextExtentPoint32")) return FALSE;
  const FontFace* f = dc_font(dc);
  if (!f || !out || length < 0) {
    if (f) set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  out->cx = text_width(f, text, length);
  out->cy = f->tm.tmHeight;
  return TRUE;
}

BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int length, SIZE* out) { return GetTextExtentPoint32A(dc, text, length, out); }

LONG GetDialogBaseUnits() {
  const FontFace* f = font_of(0);
  return MAKELONG(static_cast<WORD>(f->tm.tmAveCharWidth), static_cast<WORD>(f->tm.tmHeight));
}

int w32_font_faces(const W32FaceInfo** out) {
  if (out) *out = kFaces;
  return kFaceCount;
}

const char* w32_font_dir() { return g_dir.c_str(); }

void w32_set_font_dir_for_tests(const char* dir) {
  g_dir = dir ? dir : kDebianDir;
  for (FontFile& f : g_files) f = FontFile{};
  g_cache.clear();
  g.gdi.each([](GdiObject& o) { o.resolved = nullptr; });
}

const char* w32_check_fonts() {
  static std::string message;
  for (int i = 0; i < kFileCount; ++i) {
    std::string p = path_of(i);
    if (::access(p.c_str(), R_OK) != 0) {
      message = "Font file " + p + " is missing: install the Debian package fonts-dejavu-core";
      return message.c_str();
    }
  }
  return nullptr;
}
