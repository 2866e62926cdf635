// zemfix: a small JSON reader (values with the line they start on) and string quoting.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace zemfix {

struct Json {
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, or a number as written
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;
  int line = 0;
  const Json* member(const std::string& key) const {
    for (auto& m : members)
      if (m.first == key) return &m.second;
    return nullptr;
  }
};

// The JSON text as a value; a zemfix::Error names the file, line and column of a fault.
Json parse_json(const std::string& text, const std::string& file);
// A string as a JSON string literal.
std::string json_quote(const std::string& s);

}  // namespace zemfix
