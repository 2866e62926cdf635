// Drawing driver: colours named in the colour-name file. Each usable line gives cyan, magenta,
// yellow and black in percent, then the name (quotes round it dropped). The file is the one
// MOCOLORFILE names, else "colorfile" in the colour and symbol directory; it is read anew by
// every call. Names compare without blanks, underscores and hyphens, letters in either case.
#pragma once
#include <cstdint>
#include <string>

#include "driver/color.h"

// The path of the colour-name file; empty (with a warning) when MOCOLORFILE is longer than
// kColorFilePathMax characters.
constexpr size_t kColorFilePathMax = 255;
std::string colorfile_path();

// 0 found (kind -1, each percentage p as the integer part of p / 100 * 32000, the tint alike),
// 1 the file cannot be read, 2 the name is not in it (the record is left as it was).
int32_t colorname_to_cmyk(const char* name, double tintPercent, ColorSpec* out);
// 0 and the name of the first line whose four numbers each lie within 0.01 of the given ones;
// 1 when none does or the file cannot be read.
int32_t cmyk_to_colorname(double c, double m, double y, double k, std::string* name);
// "HARDWARE<index>" for a device colour; a CMYK colour's name, or "C<c>_M<m>_Y<y>_K<k>" with
// the integer percentages when it has none. The percentage is the tint's, else 100.
int16_t colorrec_to_name(const ColorSpec& spec, std::string* text, double* percent);
// The colour as a quoted value: 'name', 'CMYK,c,m,y,k', with ,SPOT,<t or KNOCKOUT>[,MASK].
int16_t colorrec_to_value_text(const ColorSpec& spec, std::string* text);
// "Color: C-..% M-..% Y-..% K-..% (name)" with " SPOT <t>% [MASK]", or the device index.
int16_t colorrec_to_description(const ColorSpec& spec, std::string* text);
