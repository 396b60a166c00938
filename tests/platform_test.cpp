#include <gtest/gtest.h>

#include <string>

#include "platform/wide_text.h"

namespace palvex::platform {
namespace {

TEST(WideText, EveryByteStringSurvivesTheRoundTrip) {
  const std::string cases[] = {
      "",
      "plain.png",
      "\xc3\xa9t\xc3\xa9.png",             // UTF-8
      "\xe2\x82\xac\xf0\x9f\x98\x80",      // three- and four-byte characters
      "bad\xff\xfe.png",                   // bytes that are never UTF-8
      "\xc3",                              // a sequence cut short
      "\xc0\xaf",                          // overlong form
      "\xed\xb2\x80",                      // an encoded surrogate, the escape range itself
      "\xf4\x90\x80\x80",                  // above U+10FFFF
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(EncodeBytes(DecodeBytes(bytes)), bytes) << bytes;
  }
  std::string all_bytes;
  for (int byte = 1; byte < 256; ++byte) all_bytes.push_back(static_cast<char>(byte));
  EXPECT_EQ(EncodeBytes(DecodeBytes(all_bytes)), all_bytes);
}

TEST(WideText, WellFormedUtf8DecodesToCharacters) {
  EXPECT_EQ(DecodeBytes("\xc3\xa9"), std::wstring(1, L'\u00e9'));
  // One wchar_t where it has 32 bits, a surrogate pair where it has 16 (Windows).
  EXPECT_EQ(DecodeBytes("\xf0\x9f\x98\x80"), std::wstring(L"\U0001F600"));
  EXPECT_EQ(EncodeBytes(L"\U0001F600"), "\xf0\x9f\x98\x80");
  EXPECT_EQ(DecodeBytes("a\xffz"), (std::wstring{L'a', static_cast<wchar_t>(0xDCFF), L'z'}));
}

}  // namespace
}  // namespace palvex::platform
