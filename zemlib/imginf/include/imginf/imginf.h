// Image identification: a name becomes an image type code and the file or directory that
// holds the image (its found name); the code, name and extension tables; the entries that the
// describe reports, [EXISTS], the listings and the workspace conversion ask.
//
// Type codes: those of rasterfmt/raster_types.h (ImageType), -1 not an image. The tests run
// in this order: grid or stack, the registered formats (CIB, CADRG, NITF), the file's
// extension with its magic number, the magic numbers alone, then the probes (the name with an
// image extension appended, the GRASS data base, the ADRG names); img_identify retries in
// lower case, in upper case and as the name's full form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fstr.h"
#include "rasterfmt/raster_types.h"

// The longest significant name the identification entries take (IMGTYP, IMGTYN), and the
// field of the found name in every caller.
constexpr int32_t kImageNameField = 128;

// ---- NUL-terminated side -----------------------------------------------------------------
// Identifies a name, with the retries: 1 with the code and the found name (a full name, but
// for grids and stacks, which keep the path as found), or -1 with code -1 and an empty name.
int32_t img_identify(const char* name, std::string& found, int32_t& code);
// One pass of the tests on the name as it is (made a full path, environment references
// substituted).
int32_t img_identify_path(const char* name, std::string& found, int32_t& code);
// The type name of a code: 1 and the name, or -1 for a code outside the table.
int32_t img_type_name(std::string& text, int32_t code);
// The code of a type name, by prefix in upper case ("B" is 8, "" is 0 "SAME", "NI" 1002):
// the code (also stored in code), or -1.
int32_t img_type_code(const char* name, int32_t* code);
// Appends the code's default extension to the text (nothing for a code without one): 0.
int32_t img_type_ext(int32_t code, std::string& text);
// The position of the name's last "." (the name's length without one) when the extension
// from there, upper-cased, is a known image extension; else -1.
int32_t img_known_ext(const char* name);
// 1 when the name is identified as an image whose code has a name and is not SVF (5), else 0;
// the type name is "UNKNOWN" unless the code was named.
int32_t img_type_of(const char* name, std::string& type_name);
// With a nonzero flag: 1 when the name's extension is one of the image extensions (any case);
// with flag 0: 1 when the name is a grid or a stack. Else 0.
int32_t img_kind_test(const char* name, int32_t flag);
// A new zero-filled block of n + 1 bytes holding the first n characters of the text (std::free
// it), or none after "Unable to allocate memory".
char* raster_text_copy(const char* text, size_t n);

// The recognisers of formats this system does not read: they answer no.
int32_t img_editgrid_exists(const char* path);
int32_t img_imagine_exists(const char* path);

// ---- Fixed-field side --------------------------------------------------------------------
// Found name blank, code -1, status 0; then IMGTYP on the name's significant length.
void IMGIDN(int32_t& code, Fstr name, Fstr found, int32_t& status);
// Status 0; a length of 128 or more gives -1 with nothing else changed; otherwise the name is
// identified: the code and the found name (blank when none); status -1 when nothing was
// identified or the found name is longer than the caller's field (then code -1, blank name).
void IMGTYP(Fstr name, const int32_t& length, Fstr found, int32_t& code, int32_t& status);
// Exists 0 and "UNKNOWN", then IMGTYN on the name's significant length.
void IMGEXI(Fstr name, Fstr type_name, int32_t& exists);
// A length of 128 or more: exists and status -1. Otherwise exists is img_type_of's answer and
// the type name its text; status 0.
void IMGTYN(Fstr name, const int32_t& length, Fstr type_name, int32_t& exists, int32_t& status);
// Result 1 or 0 from img_kind_test.
void IMGKND(Fstr name, const int32_t& flag, int32_t& result);
