// The message catalogue: the identity.
#include "mobase/i18n.h"

namespace {

struct CatalogueBlock {
  int32_t domain = 2;
};

CatalogueBlock& catalogue() {
  static CatalogueBlock block;
  return block;
}

}  // namespace

void I18NDOM(const int32_t& domain) { catalogue().domain = domain; }

void I18NSUB(Fstr text, int32_t& length) {
  if (length < 0) length = 0;
  if (length > text.len()) length = text.len();
}
