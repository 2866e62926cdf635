// Image type names and the image test that the listings and &DESCRIBE ask.
#include <string>

#include "imginf/imginf.h"
#include "mobase/chr.h"

namespace {

// Names image types and tells whether a name is an image. A name is identified to a code, the code
// is looked up in this table, and the fixed-field entries pass the result back with UNKNOWN as the
// starting text.
struct TypeName {
  int32_t code;
  const char* name;
};
const TypeName kTypeNames[] = {
    {kImageRlc, "RLC"},          {kImageSunRaster, "SUNRASTER"}, {kImageErdas, "ERDAS"},
    {kImageGrass, "GRASS"},      {kImageSvf, "SVF"},             {kImageLattice, "LATTICE"},
    {kImageTiff, "TIFF"},        {kImageBil, "BIL"},             {kImageBip, "BIP"},
    {kImageGrid, "GRID"},        {kImageBsq, "BSQ"},             {kImageImagine, "IMAGINE"},
    {kImageAdrg, "ADRG"},        {kImageBmp, "BMP"},             {kImageJfif, "JFIF"},
    {kImageGrafile, "GRAFILE"},  {kImageCib, "CIB"},             {kImageCadrg, "CADRG"},
    {kImageNitf, "NITF"},
};

}  // namespace

// An unlisted code gives -1 and leaves the text alone, which lets img_type_of keep its UNKNOWN.
int32_t img_type_name(std::string& text, int32_t code) {
  for (const auto& t : kTypeNames)
    if (t.code == code) {
      text = t.name;
      return 1;
    }
  return -1;
}

int32_t img_type_of(const char* name, std::string& type_name) {
  type_name = "UNKNOWN";
  std::string found;
  int32_t code = -1;
  if (img_identify(name, found, code) < 0) return 0;
  if (img_type_name(type_name, code) < 0) return 0;
  // An SVF file gets its type name but is answered with 0, so a name other than UNKNOWN does not
  // prove that the test succeeded.
  return code == kImageSvf ? 0 : 1;
}

void IMGTYN(Fstr name, const int32_t& length, Fstr type_name, int32_t& exists, int32_t& status) {
  // A refused length gives -1 for both results and leaves type_name unwritten.
  if (length >= 128) {
    exists = -1;
    status = -1;
    return;
  }
  std::string n(name.all().substr(0, static_cast<size_t>(length < 0 ? 0 : length)));
  std::string t;
  exists = img_type_of(n.c_str(), t);
  type_name.set(t);
  status = 0;
}

void IMGEXI(Fstr name, Fstr type_name, int32_t& exists) {
  exists = 0;
  // Set beforehand, so UNKNOWN remains when IMGTYN refuses the length.
  type_name.set("UNKNOWN");
  int32_t status = 0;
  IMGTYN(name, LENCHR(name), type_name, exists, status);
}
