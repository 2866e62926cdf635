// Window layer: the font catalogue (fixed faces, each read from one file of the Debian package
// fonts-dejavu-core) and text metrics from unhinted advances.
#pragma once
#include "win32/types.h"

constexpr int LF_FACESIZE = 32;
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
// Low bit of tmPitchAndFamily set: variable pitch.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_TRUETYPE = 0x04;

struct LOGFONTA {
  LONG lfHeight;  // < 0: character height of -lfHeight pixels; > 0: cell height; 0: default
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;  // the mean advance of the 52 letters A-Z, a-z
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// Never fails for an unknown face: the face is resolved when the font is selected. A face not
// in the catalogue, or one that differs from it only in letter case, resolves to "System".
HFONT CreateFontIndirectA(const LOGFONTA* lf);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face);
// The LOGFONT of a font (as created; the stock fonts give their catalogue face), the BITMAP of a
// bitmap (win32/bitmap.h), the entry count (a WORD) of a palette.
int GetObjectA(HGDIOBJ object, int size, void* out);
// The face selected, in the catalogue's own spelling.
int GetTextFaceA(HDC dc, int size, LPSTR out);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out);
// Width (advances added in font units, rounded once) and height (tmHeight) of a text.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* out);
BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int length, SIZE* out);
// Text in the selected font and the text colour, from the top-left of its cell; with an opaque
// background mode the cell is filled with the background colour first. Glyphs are the catalogue
// face's outlines rendered unhinted and monochrome, each at the rounded sum of the advances
// before it, so the ink lies inside GetTextExtentPoint32's box. Not changed by SetROP2.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
// ETO_OPAQUE fills the rectangle with the background colour (also for an empty text);
// ETO_CLIPPED keeps the text inside it. `dx` (the advance of each character) may be null.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx);
// The dialog base units of the system font: width in the low word, height in the high word.
LONG GetDialogBaseUnits();

// The faces of the catalogue and the Debian file each is read from.
struct W32FaceInfo {
  const char* face;
  const char* file;
  const char* boldFile;
  bool fixedPitch;
};
int w32_font_faces(const W32FaceInfo** out);
// The catalogue's folder (the Debian path unless a test points it elsewhere before the first
// font is needed); a missing file stops the program naming the package.
const char* w32_font_dir();
void w32_set_font_dir_for_tests(const char* dir);
