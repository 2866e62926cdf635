// Translation of prompts, titles and form texts through the message catalogue.
#include "mobase/i18n.h"

#include <algorithm>
#include <string>

#include "internal.h"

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

void i18ndomC(int32_t domain) { I18NDOM(domain); }

std::string i18nsubC(const char* text) {
  std::string given(text ? text : "");
  const int32_t kind = catalogue().domain == 3 ? 1 : 2;
  std::string translated;
  if (!mobase_impl::i18n_translate(kind, given, translated)) return given;
  return translated;
}

void I18NSUB(Fstr text, int32_t& length) {
  length = std::clamp(length, 0, text.len());
  // Texts of macros (domain 2) are the macro language's; the built-in prompts (3) the product's.
  const int32_t kind = catalogue().domain == 3 ? 1 : 2;
  std::string_view given = text.sub(0, length).trim();
  std::string translated;
  if (!mobase_impl::i18n_translate(kind, given, translated)) return;
  text.set(translated);
  length = std::min(static_cast<int32_t>(translated.size()), text.len());
}
