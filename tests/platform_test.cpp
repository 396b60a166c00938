#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/standard_streams.h"
#include "platform/temporary_table.h"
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

// The table of temporaries an interrupt removes: a name is there from its registration to its
// unregistration; a name too long, or one more than the table holds, is not registered; and
// once the handler has taken the table, nothing is given out again.
TEST(TemporaryTable, HoldsEachNameUntilUnregisteredWithinItsRoom) {
  TemporaryTable<char, 8, 3> table;
  const auto removed = [&table] {
    std::vector<std::string> names;
    table.RemoveAll([&names](const char* name) { names.emplace_back(name); });
    std::sort(names.begin(), names.end());
    return names;
  };
  const int a = table.Register("a.tmp");
  const int b = table.Register("b.tmp");
  EXPECT_EQ(table.Register("long.tmp"), -1);  // 8 characters and the zero after them
  const int c = table.Register("c.tmp");
  EXPECT_GE(a, 0);
  EXPECT_GE(b, 0);
  EXPECT_GE(c, 0);
  EXPECT_EQ(table.Register("d.tmp"), -1);
  table.Unregister(b);
  EXPECT_EQ(table.Register("e.tmp"), b);
  table.Unregister(a);
  EXPECT_EQ(removed(), (std::vector<std::string>{"c.tmp", "e.tmp"}));
  EXPECT_EQ(removed(), std::vector<std::string>{});  // taken for good
  table.Unregister(c);
  EXPECT_EQ(table.Register("f.tmp"), 0);  // a's slot, free all along
  EXPECT_EQ(table.Register("g.tmp"), -1);
}

// Threads that register at once each get a slot of their own.
TEST(TemporaryTable, ThreadsRegisteringAtOnceNeverShareASlot) {
  static TemporaryTable<char, 16, 1024> table;
  constexpr int kThreads = 8, kEach = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        // Half of them given back at once, so that slots are taken again meanwhile.
        const int slot = table.Register(std::to_string(t * kEach + i));
        if (i % 2 == 1) table.Unregister(slot);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<std::string> names;
  table.RemoveAll([&names](const char* name) { names.emplace_back(name); });
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; i += 2) expected.push_back(std::to_string(t * kEach + i));
  }
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

#ifndef _WIN32
// A standard stream closed at the start keeps its number: the next file opened does not take
// it, and writing to the stream fails as on the closed stream, while open streams are left as
// they are. Run in a child, whose descriptors may be closed.
TEST(StandardStreams, AClosedOneKeepsItsNumberAndStillFails) {
  for (const int closed : {STDOUT_FILENO, STDERR_FILENO}) {
    SCOPED_TRACE(closed);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(closed);
      HoldClosedStandardStreams();
      const int opened = open("/dev/null", O_WRONLY);
      if (opened < 0 || opened <= STDERR_FILENO) _exit(2);  // a file took a stream's number
      if (write(closed, "x", 1) != -1 || errno != EBADF) _exit(3);  // writing should fail
      const int other = closed == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
      if (fcntl(other, F_GETFL) == -1) _exit(4);  // an open stream should stay as it was
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}
#endif

}  // namespace
}  // namespace palvex::platform
