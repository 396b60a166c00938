#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace palvex {

// Writes one JSON document as UTF-8 bytes, indented two spaces a level, the same bytes for
// the same calls. Strings come as wide text decoded from bytes (see platform::DecodeBytes):
// a byte that was not part of well-formed UTF-8 is written as the escape \udcXX of its
// lone surrogate U+DC00 + byte, so that nothing is lost and the text stays valid JSON (the
// form a reader with Python's "surrogateescape" turns back into the same bytes).
class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of an object.
  void Key(std::string_view name);

  void String(std::wstring_view text);
  void Bytes(std::string_view bytes);  // bytes read as DecodeBytes reads them
  void Integer(std::int64_t value);
  // A number with `decimals` digits after the point, or null when it is not finite.
  void Fixed(double value, int decimals);
  void Boolean(bool value);
  void Null();

  // The document, ending in a newline.
  std::string Finish();

 private:
  void BeforeValue();
  void NewLine();

  std::string text_;
  std::vector<bool> first_in_level_;  // whether the open object or array is still empty
  bool after_key_ = false;
};

}  // namespace palvex
