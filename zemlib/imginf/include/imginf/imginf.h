// Image identification: a name becomes an image type code and the file or directory that
// holds the image (its found name); the type names; the image test of the workspace listings.
//
// Type codes: those of rasterfmt/raster_types.h (ImageType), -1 not an image.
//
// What is identified so far: grids and stacks, the file formats known by their extension or
// their magic number, the names that become such a file with an extension appended, GRASS maps
// named location:mapset:name and the ADRG names. The registered formats come with their readers.
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"
#include "rasterfmt/raster_types.h"

// ---- NUL-terminated side -----------------------------------------------------------------
// Identifies a name, with the retries in lower case, in upper case and as its full name: 1
// with the code and the found name (a full name, but for grids and stacks, which keep the
// path as found), or -1 with code -1 and an empty found name.
int32_t img_identify(const char* name, std::string& found, int32_t& code);
// One pass of the tests on the name as it is.
int32_t img_identify_path(const char* name, std::string& found, int32_t& code);
// The type name of a code: 1 and the name, or -1 for a code outside the table.
int32_t img_type_name(std::string& text, int32_t code);
// 1 when the name is identified as an image whose code has a name and is not SVF (5), else 0;
// the type name is "UNKNOWN" unless the code was named.
int32_t img_type_of(const char* name, std::string& type_name);

// ---- Fixed-field side --------------------------------------------------------------------
// The image test: exists 0 and "UNKNOWN", then IMGTYN on the name's significant length.
void IMGEXI(Fstr name, Fstr type_name, int32_t& exists);
// A length of 128 or more: exists and status -1. Otherwise exists is img_type_of's answer
// and the type name its text; status 0.
void IMGTYN(Fstr name, const int32_t& length, Fstr type_name, int32_t& exists, int32_t& status);
