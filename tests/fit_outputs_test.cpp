// What `palvex fit` (and `view`) leave where their outputs go: a file replaced keeps what it
// was (its permissions, owner and group; a link stays a link), a file that may not be written
// is refused as the converter refuses it, a folder that takes no new file is told as such, and
// no temporary outlives a failed or an interrupted run. Runs the built program.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>
#endif

namespace palvex::test {
namespace {

namespace fs = std::filesystem;

// A 2 x 2 image of two colours; its hexadecimal text is what every output below holds.
void WriteInput(const TempDir& work) { WritePngFixture(work.File("in.png"), ExamplePng()); }

std::vector<std::string> FitHex(const std::string& output) {
  return {"fit", "-q", "--format", "hex", "-o", output, "in.png"};
}

// The names of the temporaries below `folder`, which no run may leave.
std::vector<std::string> TemporariesBelow(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(FsPath(folder))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".palvex-")) found.push_back(entry.path().string());
  }
  return found;
}

// ---- A file that may not be written -----------------------------------------------------

// fit refuses a read-only output exactly where p2h does (the superuser may write one, and
// then both do), with the same lines and status, and leaves it as it was.
TEST(ReplacedOutputs, AFileThatMayNotBeWrittenIsRefusedAsTheConverterRefusesIt) {
  TempDir work;
  WriteInput(work);
  const std::string dir = work.path().string();
  struct Case {
    const char* command;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"p2h", {"p2h", "-o", "locked.hex", "in.png"}},
      {"fit -o", FitHex("locked.hex")},
      {"fit --preview", {"fit", "-q", "-o", "-", "--preview", "locked.hex", "in.png"}},
      {"fit --json", {"fit", "-q", "-o", "-", "--json", "locked.hex", "in.png"}},
      {"view -o", {"view", "-o", "locked.hex", "in.png"}},
  };
  std::string p2h_err;
  int p2h_status = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    WriteFile(work.File("locked.hex"), "old");
    const fs::path locked = FsPath(work.File("locked.hex"));
    const fs::perms writable =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(locked, writable, fs::perm_options::remove);
    const ProcessResult result = RunPalvex(c.arguments, dir);
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
    if (c.command == std::string("p2h")) {
      p2h_err = result.err;
      p2h_status = result.exit_status;
      continue;
    }
    EXPECT_EQ(result.exit_status, p2h_status);
    if (p2h_status != 0) {
      EXPECT_EQ(result.err, p2h_err);
      EXPECT_EQ(ReadFile(work.File("locked.hex")), "old");
    } else {
      EXPECT_NE(ReadFile(work.File("locked.hex")), "old");
    }
    EXPECT_EQ(TemporariesBelow(dir), std::vector<std::string>{});
  }
}

#ifndef _WIN32

// What `fit` writes for the input into a new file: what every replaced output must hold.
std::string ExpectedHex(const TempDir& work) {
  const ProcessResult fresh = RunPalvex(FitHex("fresh.hex"), work.path().string());
  EXPECT_EQ(fresh.exit_status, 0) << fresh.err;
  std::string bytes = ReadFile(work.File("fresh.hex"));
  fs::remove(FsPath(work.File("fresh.hex")));
  return bytes;
}

// ---- Running the program as someone else, with limits, in the background ----------------

// How the child that becomes palvex is set up.
struct ChildSetup {
  std::optional<uid_t> user;  // run as this user, with its group and no others
  std::optional<gid_t> group;
  // The largest file the process may write, SIGXFSZ ignored: a write beyond it fails as on a
  // full disk.
  std::optional<rlim_t> largest_file;
  int standard_output = -1;  // a descriptor for standard output, else a file that is read
};

struct Child {
  pid_t pid = -1;
  std::string out_path;
  std::string err_path;
};

// Starts palvex in `dir`, with the signals that end a run at their default action whatever
// the test runner was started with (a background job ignores SIGINT).
Child StartPalvex(const std::vector<std::string>& arguments, const std::string& dir,
                  const TempDir& capture, const ChildSetup& setup = {}) {
  Child child{-1, capture.File("stdout"), capture.File("stderr")};
  std::vector<std::string> entries = {PALVEX_BINARY};
  entries.insert(entries.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& entry : entries) argv.push_back(entry.data());
  argv.push_back(nullptr);
  child.pid = fork();
  if (child.pid != 0) return child;
  // The child: only what is safe between fork and exec.
  if (chdir(dir.c_str()) != 0) _exit(126);
  const int input = open("/dev/null", O_RDONLY);
  const int output = setup.standard_output >= 0
                         ? setup.standard_output
                         : open(child.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int error = open(child.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0 || error < 0) _exit(126);
  dup2(input, 0);
  dup2(output, 1);
  dup2(error, 2);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(signal_number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (setup.largest_file) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*setup.largest_file, *setup.largest_file};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (setup.user) {
    if (setgroups(0, nullptr) != 0 || setgid(*setup.group) != 0 || setuid(*setup.user) != 0) {
      _exit(126);
    }
  }
  execv(PALVEX_BINARY, argv.data());
  _exit(127);
}

struct Ended {
  int status = 0;  // as waitpid gives it
  std::string err;
};

// Waits for the child, at most `patience`: then it is killed and the test fails.
Ended Wait(const Child& child, std::chrono::seconds patience = std::chrono::seconds(30)) {
  Ended ended;
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (waitpid(child.pid, &ended.status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "palvex did not end";
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &ended.status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ended.err = FileExists(child.err_path) ? ReadFile(child.err_path) : "";
  return ended;
}

// An unprivileged user for a superuser's test of what others meet; nullopt when this test
// runs as an ordinary user already, who meets it as it stands.
struct Someone {
  uid_t user;
  gid_t group;
};
std::optional<Someone> UnprivilegedUser() {
  if (geteuid() != 0) return std::nullopt;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  return Someone{nobody->pw_uid, nobody->pw_gid};
}

ChildSetup AsUnprivileged(const std::optional<Someone>& someone) {
  ChildSetup setup;
  if (someone) {
    setup.user = someone->user;
    setup.group = someone->group;
  }
  return setup;
}

int ExitStatus(const Ended& ended) {
  return WIFEXITED(ended.status) ? WEXITSTATUS(ended.status) : -1;
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// ---- Permissions, owner and group ------------------------------------------------------

// A replaced output has the permissions the old file had; a superuser's run gives it back to
// its owner and group too. A new output gets what a new file of the converter gets.
TEST(ReplacedOutputs, KeepTheirPermissionsOwnerAndGroup) {
  TempDir work;
  WriteInput(work);
  const std::string dir = work.path().string();
  const std::string expected = ExpectedHex(work);
  const bool superuser = geteuid() == 0;
  struct Case {
    mode_t mode;
    std::vector<std::string> arguments;  // writing out.hex
  };
  const Case cases[] = {
      {0600, FitHex("out.hex")},
      {0640, FitHex("out.hex")},
      {0755, FitHex("out.hex")},
      {0604, {"fit", "-q", "-o", "-", "--preview", "out.hex", "in.png"}},
      {0660, {"fit", "-q", "-o", "-", "--json", "out.hex", "in.png"}},
      {0751, {"view", "-o", "out.hex", "in.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments) + " over mode " + std::to_string(c.mode));
    const std::string out = work.File("out.hex");
    WriteFile(out, "old");
    ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
    // Someone else's file, which only the superuser may give back.
    if (superuser) {
      ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(out.c_str(), &before), 0);
    const ProcessResult result = RunPalvex(c.arguments, dir);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    struct stat after {};
    ASSERT_EQ(stat(out.c_str(), &after), 0);
    EXPECT_NE(ReadFile(out), "old");
    if (c.arguments == FitHex("out.hex")) {
      EXPECT_EQ(ReadFile(out), expected);
    }
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(TemporariesBelow(dir), std::vector<std::string>{});
    fs::remove(FsPath(out));
  }

  // A new file: as the converter's.
  ASSERT_EQ(RunPalvex({"p2h", "-o", "by-p2h.hex", "in.png"}, dir).exit_status, 0);
  ASSERT_EQ(RunPalvex(FitHex("by-fit.hex"), dir).exit_status, 0);
  EXPECT_EQ(ModeOf(work.File("by-fit.hex")), ModeOf(work.File("by-p2h.hex")));
}

// ---- Symbolic links ---------------------------------------------------------------------

// An output that is a symbolic link stays that link: the file it leads to is replaced (or
// created, when the link leads to nothing yet), its temporary made beside it, and keeps its
// permissions.
TEST(ReplacedOutputs, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
  TempDir work;
  WriteInput(work);
  const std::string dir = work.path().string();
  const std::string expected = ExpectedHex(work);
  fs::create_directory(FsPath(work.File("far")));
  struct Case {
    const char* name;
    std::string link_text;  // what out.hex leads to
    std::string file;       // the file that ends up replaced, below the work folder
    bool exists;            // whether that file is there before
  };
  const Case cases[] = {
      {"beside", "target.hex", "target.hex", true},
      {"into another folder", "far/target.hex", "far/target.hex", true},
      {"by a full path", work.File("far/target.hex"), "far/target.hex", true},
      {"through a second link", "far/second.hex", "far/target.hex", true},
      {"up and down again", "far/../far/target.hex", "far/target.hex", true},
      {"leading to nothing yet", "far/new.hex", "far/new.hex", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"out.hex", "target.hex", "far/target.hex", "far/second.hex",
                             "far/new.hex"}) {
      fs::remove(FsPath(work.File(name)));
    }
    fs::create_symlink("target.hex", FsPath(work.File("far/second.hex")));
    if (c.exists) {
      WriteFile(work.File(c.file), "old");
      ASSERT_EQ(chmod(work.File(c.file).c_str(), 0640), 0);
    }
    fs::create_symlink(c.link_text, FsPath(work.File("out.hex")));
    const ProcessResult result = RunPalvex(FitHex("out.hex"), dir);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    ASSERT_TRUE(fs::is_symlink(FsPath(work.File("out.hex"))));
    EXPECT_EQ(fs::read_symlink(FsPath(work.File("out.hex"))).string(), c.link_text);
    EXPECT_TRUE(fs::is_symlink(FsPath(work.File("far/second.hex"))));
    EXPECT_FALSE(fs::is_symlink(FsPath(work.File(c.file))));
    EXPECT_EQ(ReadFile(work.File(c.file)), expected);
    if (c.exists) {
      EXPECT_EQ(ModeOf(work.File(c.file)), 0640u);
    }
    EXPECT_EQ(TemporariesBelow(dir), std::vector<std::string>{});
  }
}

// A write that fails (here beyond the largest file the process may write, as on a full disk)
// leaves the output as it was, a file or the file a link leads to, and no temporary.
TEST(ReplacedOutputs, AFailedWriteLeavesTheOldFileWhole) {
  TempDir work;
  const std::string dir = work.path().string();
  // A gradient, whose outputs fill the budget: longer than the largest file allowed below,
  // which still lets the error lines be written.
  PngFixture gradient;
  gradient.width = gradient.height = 16;
  for (std::uint32_t i = 0; i < 16 * 16; ++i) {
    gradient.samples.insert(gradient.samples.end(), {i % 16 * 16, i / 16 * 16, 128});
  }
  WritePngFixture(work.File("in.png"), gradient);
  constexpr rlim_t kLargestFile = 100;
  ASSERT_EQ(RunPalvex(FitHex("fresh.hex"), dir).exit_status, 0);
  ASSERT_GT(ReadFile(work.File("fresh.hex")).size(), kLargestFile);
  const std::string old(kLargestFile / 2, 'o');
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* output;  // as named on the command line
  };
  const Case cases[] = {
      {"a file", {"fit", "-q", "--format", "hex", "-o", "plain.hex", "in.png"}, "plain.hex"},
      {"a link", {"fit", "-q", "--format", "hex", "-o", "link.hex", "in.png"}, "link.hex"},
      {"a preview through a link", {"fit", "-q", "-o", "-", "--preview", "link.hex", "in.png"},
       "link.hex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(work.File("plain.hex"), old);
    WriteFile(work.File("target.hex"), old);
    fs::remove(FsPath(work.File("link.hex")));
    fs::create_symlink("target.hex", FsPath(work.File("link.hex")));
    TempDir capture;
    ChildSetup setup;
    setup.largest_file = kLargestFile;
    const Ended ended = Wait(StartPalvex(c.arguments, dir, capture, setup));
    EXPECT_EQ(ExitStatus(ended), 1);
    EXPECT_EQ(ended.err, std::string("Error... Failed to write ") + c.output + "\n");
    EXPECT_EQ(ReadFile(work.File("plain.hex")), old);
    EXPECT_EQ(ReadFile(work.File("target.hex")), old);
    EXPECT_TRUE(fs::is_symlink(FsPath(work.File("link.hex"))));
    EXPECT_EQ(TemporariesBelow(dir), std::vector<std::string>{});
  }
}

// ---- What an ordinary user may not do --------------------------------------------------

// A file the user may write, in a folder that takes no new file: replacing it needs a new
// file beside it, and the message says that the folder is what refuses. A file the user may
// not write is refused as p2h refuses it, and a new file in such a folder "cannot be opened",
// as ever. Run as an unprivileged user when the test runs as the superuser.
TEST(ReplacedOutputs, AFolderThatTakesNoNewFileIsToldAsSuch) {
  const std::optional<Someone> someone = UnprivilegedUser();
  if (geteuid() == 0 && !someone) GTEST_SKIP() << "no unprivileged user to run as";
  TempDir work;
  WriteInput(work);
  const std::string dir = work.path().string();
  fs::create_directory(FsPath(work.File("shut")));
  WriteFile(work.File("shut/open.hex"), "old");
  WriteFile(work.File("shut/locked.hex"), "old");
  ASSERT_EQ(chmod(work.File("shut/open.hex").c_str(), 0666), 0);
  ASSERT_EQ(chmod(work.File("shut/locked.hex").c_str(), 0444), 0);
  fs::create_symlink("shut/open.hex", FsPath(work.File("link.hex")));
  ASSERT_EQ(chmod(work.File("shut").c_str(), 0555), 0);
  // The work folder open to the user that runs palvex, who may also write there.
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(work.File("in.png").c_str(), 0644), 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {FitHex("shut/open.hex"),
       "Error... Folder shut does not allow creating a file, so shut/open.hex cannot be "
       "replaced\nError... Failed to write shut/open.hex\n"},
      {FitHex("link.hex"),
       "Error... Folder shut does not allow creating a file, so link.hex cannot be "
       "replaced\nError... Failed to write link.hex\n"},
      {{"view", "-o", "shut/open.hex", "in.png"},
       "Error... Folder shut does not allow creating a file, so shut/open.hex cannot be "
       "replaced\nError... Failed to write shut/open.hex\n"},
      {FitHex("shut/locked.hex"),
       "Error... File shut/locked.hex cannot be opened\nError... Failed to write "
       "shut/locked.hex\n"},
      {{"p2h", "-o", "shut/locked.hex", "in.png"},
       "Error... File shut/locked.hex cannot be opened\nError... Failed to write "
       "shut/locked.hex\n"},
      {FitHex("shut/new.hex"),
       "Error... File shut/new.hex cannot be opened\nError... Failed to write shut/new.hex\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    TempDir capture;
    const Ended ended = Wait(StartPalvex(c.arguments, dir, capture, AsUnprivileged(someone)));
    EXPECT_EQ(ExitStatus(ended), 1);
    EXPECT_EQ(ended.err, c.err);
    EXPECT_EQ(ReadFile(work.File("shut/open.hex")), "old");
    EXPECT_EQ(ReadFile(work.File("shut/locked.hex")), "old");
    EXPECT_FALSE(FileExists(work.File("shut/new.hex")));
  }
  ASSERT_EQ(chmod(work.File("shut").c_str(), 0755), 0);
}

// A set, or a report for programs, bound for a folder that takes no new file is refused in
// one line before any file is fitted, as every file would fail there; nothing is written.
// Run as an unprivileged user when the test runs as the superuser.
TEST(ReplacedOutputs, AFolderThatTakesNoNewFileIsRefusedBeforeFitting) {
  const std::optional<Someone> someone = UnprivilegedUser();
  if (geteuid() == 0 && !someone) GTEST_SKIP() << "no unprivileged user to run as";
  TempDir work;
  WriteInput(work);
  WritePngFixture(work.File("two.png"), ExamplePng());
  const std::string dir = work.path().string();
  fs::create_directory(FsPath(work.File("shut")));
  WriteFile(work.File("shut/in.cmd"), "old");
  ASSERT_EQ(chmod(work.File("shut/in.cmd").c_str(), 0666), 0);
  ASSERT_EQ(chmod(work.File("shut").c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  for (const char* input : {"in.png", "two.png"}) {
    ASSERT_EQ(chmod(work.File(input).c_str(), 0644), 0);
  }
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"fit", "-o", "shut", "in.png", "two.png"},
       "Error... Folder shut does not allow creating a file, so shut/in.cmd cannot be written\n"},
      {{"fit", "-o", "open", "--preview", "./shut/", "in.png", "two.png"},
       "Error... Folder ./shut does not allow creating a file, so ./shut/in.preview.png cannot "
       "be written\n"},
      {{"fit", "-o", "open", "--json", "shut/r.json", "in.png", "two.png"},
       "Error... Folder shut does not allow creating a file, so --json shut/r.json cannot be "
       "written\n"},
      {{"fit", "-o", "open.hex", "--json", "shut/r.json", "in.png"},
       "Error... Folder shut does not allow creating a file, so --json shut/r.json cannot be "
       "written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    TempDir capture;
    const Ended ended = Wait(StartPalvex(c.arguments, dir, capture, AsUnprivileged(someone)));
    EXPECT_EQ(ExitStatus(ended), 1);
    EXPECT_EQ(ended.err, c.err);
    EXPECT_EQ(ReadFile(work.File("shut/in.cmd")), "old");
    EXPECT_FALSE(fs::exists(FsPath(work.File("open"))));
    EXPECT_FALSE(fs::exists(FsPath(work.File("open.hex"))));
  }
  ASSERT_EQ(chmod(work.File("shut").c_str(), 0755), 0);
}

// As the superuser's tests cannot show otherwise: a read-only file that p2h refuses to an
// ordinary user, fit refuses too.
TEST(ReplacedOutputs, AnOrdinaryUsersReadOnlyFileIsRefusedAsP2hRefusesIt) {
  const std::optional<Someone> someone = UnprivilegedUser();
  if (!someone) GTEST_SKIP() << "runs as an ordinary user already: see the portable test";
  TempDir work;
  WriteInput(work);
  const std::string dir = work.path().string();
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(work.File("in.png").c_str(), 0644), 0);
  const std::string locked = work.File("locked.hex");
  WriteFile(locked, "old");
  ASSERT_EQ(chown(locked.c_str(), someone->user, someone->group), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  const std::string refused =
      "Error... File locked.hex cannot be opened\nError... Failed to write locked.hex\n";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"p2h", "-o", "locked.hex", "in.png"}, FitHex("locked.hex"),
        std::vector<std::string>{"view", "-o", "locked.hex", "in.png"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    TempDir capture;
    const Ended ended = Wait(StartPalvex(arguments, dir, capture, AsUnprivileged(someone)));
    EXPECT_EQ(ExitStatus(ended), 1);
    EXPECT_EQ(ended.err, refused);
    EXPECT_EQ(ReadFile(locked), "old");
    EXPECT_EQ(ModeOf(locked), 0444u);
  }
}

// ---- Interrupted runs ------------------------------------------------------------------

// Waits until a temporary shows below `dir`: the run is then surely writing its outputs.
bool TemporaryShows(const std::string& dir, const Child& child) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    if (!TemporariesBelow(dir).empty()) return true;
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) != 0) return false;  // ended before
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A run ended by a signal while an output's temporary exists removes it, then ends as the
// signal ends a process; the outputs it replaces stay as they were. The run waits, surely in
// progress, on a named pipe that nothing reads: the preview of one file, or the output of one
// file of a set (written into, after its preview's temporary).
TEST(InterruptedRuns, LeaveNoTemporaries) {
  TempDir work;
  const std::string dir = work.path().string();
  WriteInput(work);
  fs::create_directories(FsPath(work.File("set/in")));
  fs::create_directories(FsPath(work.File("set/out")));
  fs::create_directories(FsPath(work.File("set/look")));
  for (const char* name : {"a", "b", "c", "d"}) {
    WritePngFixture(work.File(std::string("set/in/") + name + ".png"), ExamplePng());
  }
  ASSERT_EQ(mkfifo(work.File("waits.png").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(work.File("set/out/b.hex").c_str(), 0644), 0);
  const std::vector<std::string> one_file = {"fit", "-q", "--format", "hex", "-o", "kept.hex",
                                             "--preview", "waits.png", "in.png"};
  const std::vector<std::string> set = {"fit", "-q", "-j", "2", "--format", "hex",
                                        "-o", "set/out", "--preview", "set/look", "set/in"};
  struct Case {
    const char* name;
    int signal_number;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"SIGINT, one file", SIGINT, one_file},   {"SIGTERM, one file", SIGTERM, one_file},
      {"SIGHUP, one file", SIGHUP, one_file},   {"SIGINT, a set", SIGINT, set},
      {"SIGTERM, a set", SIGTERM, set},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(work.File("kept.hex"), "old");
    TempDir capture;
    const Child child = StartPalvex(c.arguments, dir, capture);
    ASSERT_TRUE(TemporaryShows(dir, child)) << "the run ended or never wrote";
    kill(child.pid, c.signal_number);
    const Ended ended = Wait(child);
    ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.err;
    EXPECT_EQ(WTERMSIG(ended.status), c.signal_number);
    EXPECT_EQ(TemporariesBelow(dir), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(work.File("kept.hex")), "old");
  }
}

// Standard output closed by its reader (`| head`): the broken pipe ends the run, which
// removes the temporaries of the outputs it wrote before.
TEST(InterruptedRuns, ABrokenPipeLeavesNoTemporaries) {
  TempDir work;
  const std::string dir = work.path().string();
  WriteInput(work);
  WriteFile(work.File("kept.hex"), "old");
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  close(pipe_ends[0]);
  TempDir capture;
  ChildSetup setup;
  setup.standard_output = pipe_ends[1];
  const Ended ended = Wait(StartPalvex(
      {"fit", "-q", "--format", "hex", "-o", "kept.hex", "--preview", "-", "in.png"}, dir,
      capture, setup));
  close(pipe_ends[1]);
  ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.err;
  EXPECT_EQ(WTERMSIG(ended.status), SIGPIPE);
  EXPECT_EQ(TemporariesBelow(dir), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(work.File("kept.hex")), "old");
}

// ---- Standard output and standard error count as outputs ---------------------------------

// What fit prints is an output like any file: a run whose help, version, picture or report
// could not be written (a full disk, a closed stream) fails with the one line that an
// output "-" that cannot be written gives, and status 1.
TEST(PrintedOutputs, TextThatCannotBeWrittenFailsTheRun) {
  TempDir work;
  const std::string dir = work.path().string();
  WriteInput(work);
  struct Case {
    std::vector<std::string> arguments;
    StreamEnd out;
  };
  const std::vector<std::string> show = {"fit", "-q", "--show", "-o", "x.hex", "in.png"};
  const std::vector<Case> cases = {
      {{"fit", "--help"}, StreamEnd::kFull},
      {{"fit", "--help"}, StreamEnd::kClosed},
      {{"fit", "--version"}, StreamEnd::kFull},
      {show, StreamEnd::kFull},
      {show, StreamEnd::kClosed},
      // What was already so: the result and the report for programs on standard output.
      {{"fit", "-q", "-o", "-", "in.png"}, StreamEnd::kFull},
      {{"fit", "-q", "--json", "-", "-o", "x.hex", "in.png"}, StreamEnd::kClosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments) +
                 (c.out == StreamEnd::kFull ? " > /dev/full" : " >&-"));
    const ProcessResult result = RunPalvexInto(c.arguments, dir, c.out, StreamEnd::kCaptured);
    EXPECT_EQ(result.err, "Error... Failed to write standard output\n");
    EXPECT_EQ(result.exit_status, 1);
  }
}

// A set's summary goes to standard error: lost there, the run fails all the same (nothing
// else can tell it), and -q, which prints nothing for a set that succeeds, loses nothing. A
// standard error closed at the start is no file's place: no output receives the summary that
// a file opened in its place would.
TEST(PrintedOutputs, ASummaryThatCannotBeWrittenFailsTheSet) {
  TempDir work;
  const std::string dir = work.path().string();
  fs::create_directories(FsPath(work.File("icons")));
  constexpr int kIcons = 64;  // enough for outputs to be open while lines are printed
  for (int i = 0; i < kIcons; ++i) {
    WritePngFixture(work.File("icons/" + std::to_string(i) + ".png"), ExamplePng());
  }
  WriteInput(work);
  const std::string expected = ExpectedHex(work);
  const std::vector<std::string> set = {"fit", "-j", "2", "--format", "hex", "-o", "out", "icons"};
  for (const StreamEnd err : {StreamEnd::kFull, StreamEnd::kClosed}) {
    SCOPED_TRACE(err == StreamEnd::kFull ? "2> /dev/full" : "2>&-");
    fs::remove_all(FsPath(work.File("out")));
    EXPECT_EQ(RunPalvexInto(set, dir, StreamEnd::kCaptured, err).exit_status, 1);
    int outputs = 0;
    for (const auto& entry : fs::directory_iterator(FsPath(work.File("out")))) {
      ++outputs;
      EXPECT_EQ(ReadFile(entry.path().string()), expected) << entry.path();
    }
    EXPECT_EQ(outputs, kIcons);
  }
  std::vector<std::string> quiet = set;
  quiet.insert(quiet.begin() + 1, "-q");
  EXPECT_EQ(RunPalvexInto(quiet, dir, StreamEnd::kCaptured, StreamEnd::kFull).exit_status, 0);
}

#endif  // _WIN32

}  // namespace
}  // namespace palvex::test
