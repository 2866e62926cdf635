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

#include "gdi.h"

namespace w32 {

namespace {

// The Japanese face under its Shift-JIS name.
constexpr const char kGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// The order matters: entry 0 is what resolve_font falls back to, and the last entry is the one it
// reports as Shift-JIS, so a new face belongs in between. Each file name must also appear in
// kFiles, because file_index turns an unknown name into file 0.
constexpr W32FaceInfo kFaces[] = {
    {"System", "DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf", false},
    {"System Fixed", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", true},
    {"Courier New", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", true},
    {"MS Sans Serif", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", false},
    {"Courier", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", true},
    {kGothic, "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", true},
};
constexpr int kFaceCount = sizeof kFaces / sizeof kFaces[0];
// The position in this list is the file number that indexes g_files and g_open and forms part of
// the glyph key. kFileCount has to change along with it.
constexpr const char* kFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"};
constexpr int kFileCount = 4;
constexpr const char* kDebianDir = "/usr/share/fonts/truetype/dejavu";

struct FontFile {
  bool loaded = false;
  // These values stay in force when the file cannot be read. They keep the divisors in
  // resolve_font above zero, while the zero advances below make text measure as zero wide.
  int upem = 1000, ascender = 800, descender = -200, maxAdvance = 600;
  int advance[256] = {};  // font units, by byte (Latin-1)
};

std::string g_dir = kDebianDir;
FontFile g_files[kFileCount];
// Keyed by face, boldness and em size. The FontFace sits behind a unique_ptr, so the raw pointers
// handed out stay valid while other entries are added, until w32_set_font_dir_for_tests clears the
// map.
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
  decltype(&FT_Set_Pixel_Sizes) pixelSizes = nullptr;
  decltype(&FT_Load_Char) loadChar = nullptr;
};

FreeType& freetype() {
  static FreeType ft;
  if (ft.tried) return ft;
  // Set before the attempt, so that a failed load is not tried again and later calls return the
  // same empty lib.
  ft.tried = true;
  void* so = ::dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!so) return ft;
  auto init = reinterpret_cast<decltype(&FT_Init_FreeType)>(::dlsym(so, "FT_Init_FreeType"));
  ft.newFace = reinterpret_cast<decltype(&FT_New_Face)>(::dlsym(so, "FT_New_Face"));
  ft.charIndex = reinterpret_cast<decltype(&FT_Get_Char_Index)>(::dlsym(so, "FT_Get_Char_Index"));
  ft.advance = reinterpret_cast<decltype(&FT_Get_Advance)>(::dlsym(so, "FT_Get_Advance"));
  ft.doneFace = reinterpret_cast<decltype(&FT_Done_Face)>(::dlsym(so, "FT_Done_Face"));
  ft.pixelSizes = reinterpret_cast<decltype(&FT_Set_Pixel_Sizes)>(::dlsym(so, "FT_Set_Pixel_Sizes"));
  ft.loadChar = reinterpret_cast<decltype(&FT_Load_Char)>(::dlsym(so, "FT_Load_Char"));
  // The short circuit runs init only once all the symbols exist. Any gap or a failing init leaves
  // lib null, which callers read as no FreeType at all. The shared object is never closed, as the
  // pointers lead into it.
  if (!init || !ft.newFace || !ft.charIndex || !ft.advance || !ft.doneFace || !ft.pixelSizes || !ft.loadChar ||
      init(&ft.lib) != 0)
    ft.lib = nullptr;
  return ft;
}

// Reads a file's metrics on the first request and serves them from g_files afterwards. It returns
// a usable record even on failure, so callers need no check of their own.
const FontFile& file(int i) {
  FontFile& f = g_files[i];
  if (f.loaded) return f;
  // Marked before the work, so a missing library or file is reported once per file rather than at
  // every measurement.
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
  // A face may state zero units per em, and resolve_font divides by this value.
  f.upem = face->units_per_EM ? face->units_per_EM : 2048;
  f.ascender = face->ascender;
  f.descender = face->descender;
  f.maxAdvance = face->max_advance_width;
  for (int c = 0; c < 256; ++c) {
    FT_UInt glyph = ft.charIndex(face, static_cast<FT_ULong>(c));
    FT_Fixed adv = 0;
    // FT_LOAD_NO_SCALE makes the advance come back in font units, so no pixel size has to be set
    // on the face. A glyph whose advance cannot be read keeps width 0.
    if (ft.advance(face, glyph, FT_LOAD_NO_SCALE, &adv) == 0) f.advance[c] = static_cast<int>(adv);
  }
  ft.doneFace(face);
  return f;
}

int rnd(double v) { return static_cast<int>(std::lround(v)); }

// Faces kept open for rendering glyphs, and the glyphs rendered so far.
FT_Face g_open[kFileCount] = {};
// Keyed by file number, em size in pixels and byte. Two faces that share a file therefore share
// its glyphs. A map keeps its elements in place, so glyph_of can return pointers into it.
std::map<std::tuple<int, int, int>, Glyph> g_glyphs;

// Separate from file(), which closes its face after reading the advances. The face opened here is
// kept for later glyphs. Null means that the library or the file could not be opened.
FT_Face open_face(int i) {
  if (g_open[i]) return g_open[i];
  file(i);  // reports a missing file once
  FreeType& ft = freetype();
  if (!ft.lib) return nullptr;
  FT_Face face = nullptr;
  if (ft.newFace(ft.lib, path_of(i).c_str(), 0, &face) != 0) return nullptr;
  g_open[i] = face;
  return face;
}

}  // namespace

// Turns a requested font into a catalogue face with ready metrics, loading its file if needed.
// Requests that come down to the same face, boldness and em size get the same pointer, which
// g_cache owns.
const FontFace* resolve_font(const LOGFONTA& lf) {
  int face = 0;  // "System" stands in for every face the catalogue does not hold exactly
  char name[LF_FACESIZE + 1] = {};
  // Copies the whole field into a buffer one byte longer, so strcmp finds a terminator even if the
  // name fills every byte.
  std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
  for (int i = 0; i < kFaceCount; ++i)
    if (std::strcmp(kFaces[i].face, name) == 0) face = i;
  const W32FaceInfo& info = kFaces[face];
  // The catalogue has two weights per face, so 600 and above takes the bold file and anything less
  // the regular one.
  bool bold = lf.lfWeight >= 600;
  int fi = file_index(bold ? info.boldFile : info.file);
  const FontFile& f = file(fi);
  int cell = f.ascender - f.descender;
  // A negative height is the em size itself; a positive one is the whole cell, ascent plus
  // descent, and is scaled down to an em; zero means a cell of 16. With 2048 units per em and a
  // cell of 2384 units, height 16 gives 16 * 2048 / 2384 = 13.7, so em 14.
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
  // Summed from the rounded parts, so that ascent and descent fill the cell exactly. At em 14 of
  // 2048 units, an ascender of 1901 gives 13 and a descender of -483 gives 3: height 16, internal
  // leading 2.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = tm.tmHeight - em;
  // The average width is the mean over the 52 letters A to Z and a to z, summed in font units and
  // rounded once at the end.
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
  // Despite its name, TMPF_FIXED_PITCH is set for fonts of variable pitch, hence the reversed
  // test.
  tm.tmPitchAndFamily = static_cast<BYTE>((info.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE |
                                          (info.fixedPitch ? FF_MODERN : FF_SWISS));
  tm.tmCharSet = face == kFaceCount - 1 ? SHIFTJIS_CHARSET : (lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet);
  const FontFace* out = ff.get();
  g_cache[key] = std::move(ff);
  return out;
}

// Adds the advances in font units and rounds only the total. Three advances of 1100 units at scale
// 14/2048 give 22.6, so 23 pixels, where rounding each one would give 24. A zero byte ends the
// text before length is reached.
int text_width(const FontFace* f, const char* text, int length) {
  if (!f || !text) return 0;
  // Read directly, without file(): resolve_font has loaded this file before a FontFace for it
  // exists.
  const FontFile& file = g_files[f->file];
  long units = 0;
  for (int i = 0; i < length && text[i]; ++i) units += file.advance[static_cast<unsigned char>(text[i])];
  return rnd(units * f->scale);
}

// Gives the left edge of each character and, as one extra last entry, the end of the text. Each
// edge is the rounded running total, so the last equals text_width. Null input gives an empty
// vector, without that extra entry.
std::vector<int> text_positions(const FontFace* f, const char* text, int length) {
  std::vector<int> out;
  if (!f || !text) return out;
  const FontFile& file = g_files[f->file];
  long units = 0;
  for (int i = 0; i < length && text[i]; ++i) {
    out.push_back(rnd(units * f->scale));
    units += file.advance[static_cast<unsigned char>(text[i])];
  }
  out.push_back(rnd(units * f->scale));
  return out;
}

const Glyph* glyph_of(const FontFace* f, unsigned char c) {
  auto key = std::make_tuple(f->file, f->em, static_cast<int>(c));
  auto it = g_glyphs.find(key);
  if (it != g_glyphs.end()) return &it->second;
  // The entry is made before rendering, so a glyph that fails stays cached as an empty one: it
  // draws nothing and is not tried again.
  Glyph& gl = g_glyphs[key];
  FT_Face face = open_face(f->file);
  FreeType& ft = freetype();
  if (!face || ft.pixelSizes(face, 0, static_cast<FT_UInt>(f->em)) != 0) return &gl;
  // Unhinted outlines, rendered one bit per pixel: the same pixels on every machine.
  if (ft.loadChar(face, c, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return &gl;
  // This bitmap belongs to the face and is overwritten by the next glyph loaded, so its pixels are
  // copied out, one byte for each.
  const FT_Bitmap& b = face->glyph->bitmap;
  gl.left = face->glyph->bitmap_left;
  gl.top = face->glyph->bitmap_top;
  gl.width = static_cast<int>(b.width);
  gl.rows = static_cast<int>(b.rows);
  gl.bits.assign(static_cast<size_t>(gl.width) * static_cast<size_t>(gl.rows), 0);
  for (int y = 0; y < gl.rows; ++y) {
    // Rows are padded, so the step is the pitch, not the width. In a one-bit bitmap the leftmost
    // pixel is the highest bit: x = 10 is bit 5 of byte 1.
    const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
    for (int x = 0; x < gl.width; ++x)
      gl.bits[static_cast<size_t>(y * gl.width + x)] =
          b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1) : (row[x] >= 128);
  }
  return &gl;
}

// Zero, a stale handle or a handle of another kind gives the stock system font. The result is kept
// in the object, so the search in resolve_font runs once per font object.
const FontFace* font_of(uint32_t hfont) {
  GdiObject* o = g.gdi.get(hfont);
  if (!o || o->kind != Gdi::Font) o = g.gdi.get(stock_object(SYSTEM_FONT));
  if (!o->resolved) o->resolved = resolve_font(o->lf);
  return o->resolved;
}

const FontFace* window_font(Window* w) { return font_of(w ? w->font : 0); }

void reset_fonts() {}

namespace {

// The text's glyphs in the text colour, and its cell in the background colour when the mode is
// opaque; ETO_OPAQUE fills the rectangle first, ETO_CLIPPED keeps everything inside it.
BOOL text_out(const char* call, HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, int length, const INT* dx) {
  Dc* d = begin_call(call, dc);
  if (!d) return FALSE;
  if (length < 0 || (length > 0 && !text)) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!target_of(d, &t)) return FALSE;
  const FontFace* f = font_of(d->font);
  bool mono = t.s->mono;
  if ((options & ETO_CLIPPED) && rect) {
    // The clip is held in surface coordinates and the box in DC coordinates, so the rectangle is
    // shifted by the target's origin for the one and used as it is for the other.
    std::vector<RECT> r{RECT{rect->left + t.ox, rect->top + t.oy, rect->right + t.ox, rect->bottom + t.oy}};
    t.clip = rgn_and(t.clip, r);
    t.box = RECT{std::max(t.box.left, rect->left), std::max(t.box.top, rect->top), std::min(t.box.right, rect->right),
                 std::min(t.box.bottom, rect->bottom)};
  }
  if (t.empty()) return TRUE;
  uint32_t bk = resolve_colour(d, d->bk, mono);
  // Comes before the test for empty text, so a call with no characters can still fill a rectangle.
  if ((options & ETO_OPAQUE) && rect) {
    Spans s;
    rect_spans(rect->left, rect->top, rect->right, rect->bottom, t.box, s);
    fill(t, s, bk);
  }
  if (length == 0) return TRUE;
  std::vector<int> at = text_positions(f, text, length);
  if (dx) {
    int acc = 0;
    for (int i = 0; i < length; ++i) {
      at[static_cast<size_t>(i)] = acc;
      acc += dx[i];
    }
    at[static_cast<size_t>(length)] = acc;
  }
  int n = static_cast<int>(at.size()) - 1;
  if (d->bkMode == OPAQUE) {
    Spans s;
    rect_spans(x, y, x + at[static_cast<size_t>(n)], y + f->tm.tmHeight, t.box, s);
    fill(t, s, bk);
  }
  Spans ink;
  int baseline = y + f->tm.tmAscent;
  for (int i = 0; i < n; ++i) {
    const Glyph* gl = glyph_of(f, static_cast<unsigned char>(text[i]));
    // bitmap_top counts upwards from the baseline while y grows downwards, hence the subtraction.
    int gx = x + at[static_cast<size_t>(i)] + gl->left, gy = baseline - gl->top;
    for (int r = 0; r < gl->rows; ++r) {
      int yy = gy + r;
      if (yy < t.box.top || yy >= t.box.bottom) continue;
      const uint8_t* bits = gl->bits.data() + static_cast<size_t>(r * gl->width);
      // Collects runs of set pixels as half-open spans: bits 0 1 1 0 1 give columns 1 to 3 and 4
      // to 5, the end excluded.
      for (int c = 0; c < gl->width;) {
        if (!bits[c]) {
          ++c;
          continue;
        }
        int e = c;
        while (e < gl->width && bits[e]) ++e;
        ink.push_back(Span{yy, gx + c, gx + e});
        c = e;
      }
    }
  }
  // The spans were added glyph by glyph, so they are not in row order, and neighbouring glyphs may
  // overlap.
  normalise(ink);
  fill(t, ink, resolve_colour(d, d->text, mono));
  return TRUE;
}

}  // namespace

}  // namespace w32

using namespace w32;

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  return text_out("TextOut", dc, x, y, 0, nullptr, text, length, nullptr);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx) {
  // A length too large for an int turns negative here, and text_out rejects it as an invalid
  // parameter.
  return text_out("ExtTextOut", dc, x, y, options, rect, text, static_cast<int>(length), dx);
}

// Stores the request only; no font file is read until font_of first meets the handle.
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
  return mk<HFONT>(add_gdi(std::move(o)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf{height, width, escapement, orientation, weight, static_cast<BYTE>(italic), static_cast<BYTE>(underline),
              static_cast<BYTE>(strikeOut), static_cast<BYTE>(charSet), static_cast<BYTE>(outPrecision),
              static_cast<BYTE>(clipPrecision), static_cast<BYTE>(quality), static_cast<BYTE>(pitchAndFamily), {}};
  // Cuts a long name to the field and always terminates it.
  if (face) std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
  return CreateFontIndirectA(&lf);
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

// Reports the catalogue's name, so a DC whose font was not found answers System. Without a buffer
// the result includes the terminator, with one it does not: System gives 7 for a null buffer, and
// a size of 4 stores Sys and returns 3.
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
    // With no font, dc_font has already set the invalid handle error, which must not be
    // overwritten.
    if (f) set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  out->cx = text_width(f, text, length);
  out->cy = f->tm.tmHeight;
  return TRUE;
}

BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int length, SIZE* out) { return GetTextExtentPoint32A(dc, text, length, out); }

// Packs the system font's average character width into the low word and its height into the high
// word.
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
  // Everything derived from the old directory has to go together. Clearing g_cache frees the
  // FontFace objects, so the pointers kept in font objects are reset at the end; otherwise font_of
  // would return freed memory. The FreeType library itself stays loaded.
  for (FontFile& f : g_files) f = FontFile{};
  g_cache.clear();
  g_glyphs.clear();
  for (FT_Face& face : g_open)
    if (face) {
      freetype().doneFace(face);
      face = nullptr;
    }
  g.gdi.each([](GdiObject& o) { o.resolved = nullptr; });
}

// Tests only that the files can be read, without loading FreeType. Returns null when all are
// there, otherwise a message for the first one that is not; its text lasts until a later call
// replaces it.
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
