/*
 * Tests the command line at two levels. Most tests call run_cli in this process through run, with
 * string streams for its input and outputs, and compare the status and text. What needs real
 * descriptors, such as a full device, a closed pipe or an endless input, goes through run_child,
 * which spawns the built binary and collects its output through pipes. The fixture gives a test
 * its own directory, made before it and removed after it, where file writes the sources that the
 * command lines name.
 */
#include "tools/cli.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>

#include "tools/source_input.hpp"

// POSIX leaves this declaration to the program; run_child hands it on, so the child gets this
// process's environment.
extern char** environ;

namespace kelvo::tools {
namespace {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// `input` is what the tool reads when its file argument is `-`; a test that names a file can leave
// it out.
CliRun run(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = run_cli(args, in, out, err);
  return {status, out.str(), err.str()};
}

// Where a child's standard output goes: a path, a pipe read back, or a pipe nobody reads.
constexpr const char* kCapture = "(captured)";
// Both markers are compared as text with the `out` argument of run_child, so no real output path
// may be spelled like them.
constexpr const char* kClosedPipe = "(closed pipe)";

struct ChildRun {
  int status;  // as a shell gives it: 128 + the signal that ended the child
  std::string out, err;
};

// Runs the kelvo-expand binary as a shell would, SIGPIPE at its default whatever this
// process does with it. One that has not ended after 10 s is killed: reads that are not
// bounded show as a failure, not as a hung test.
ChildRun run_child(const std::vector<std::string>& args, const std::string& in, const std::string& out) {
  // -1 marks an end of out_pipe that is not open; the closes and the poll list below test for it.
  int err_pipe[2], out_pipe[2] = {-1, -1};
  // Close-on-exec keeps the pipes' own descriptors out of the child; the copies that dup2 makes as
  // 1 and 2 do not carry the flag and stay open there.
  EXPECT_EQ(pipe2(err_pipe, O_CLOEXEC), 0);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
  if (out == kCapture || out == kClosedPipe) {
    EXPECT_EQ(pipe2(out_pipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_adddup2(&files, out_pipe[1], 1);
    // The read end is closed before the child starts, so its first write already finds a pipe
    // without a reader.
    if (out == kClosedPipe) close(out_pipe[0]), out_pipe[0] = -1;
  } else {
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&files, err_pipe[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec. Without this reset, a parent that ignores SIGPIPE
  // would pass that on, and the child would see a failed write instead of being ended.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> argv_text = {KELVO_EXPAND_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // These pointers lead into argv_text, so they are taken only after its last insertion and it
  // must stay unchanged until posix_spawn returns. The list ends with a null pointer.
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, KELVO_EXPAND_BINARY, &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  // The parent must give up its write ends, or the pipes would never reach end of file once the
  // child has ended.
  close(err_pipe[1]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  // The status stays -1 when the child could not be spawned or waited for, which matches no
  // expected status.
  ChildRun run{-1, "", ""};
  EXPECT_EQ(spawned, 0) << KELVO_EXPAND_BINARY;
  // One deadline for the whole run: output that trickles in does not extend it, since each poll
  // gets only the time that is left.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<pollfd> open = {{err_pipe[0], POLLIN, 0}};
  if (out_pipe[0] >= 0) open.push_back({out_pipe[0], POLLIN, 0});
  while (spawned == 0 && !open.empty()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(open.data(), open.size(), static_cast<int>(left.count())) <= 0) {
      ADD_FAILURE() << "kelvo-expand did not end within 10 s; killed";
      // A child still running here is reaped by the waitpid below and reports 128 + 9 = 137.
      kill(pid, SIGKILL);
      break;
    }
    // Goes backwards, so that erasing entry k does not shift the entries still to be visited.
    for (std::size_t k = open.size(); k-- > 0;) {
      // A writer that has gone shows as POLLHUP, which poll reports without being asked, so this
      // tests for any event and not for POLLIN alone.
      if (open[k].revents == 0) continue;
      char buf[4096];
      // A read of 0 bytes is end of file and takes the pipe off the list; the loop ends when the
      // list is empty.
      ssize_t n = read(open[k].fd, buf, sizeof buf);
      if (n > 0) {
        (open[k].fd == err_pipe[0] ? run.err : run.out).append(buf, static_cast<std::size_t>(n));
      } else {
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
  }
  close(err_pipe[0]);
  if (out_pipe[0] >= 0) close(out_pipe[0]);
  int status = 0;
  // A normal exit gives its own code; an end by SIGPIPE, signal 13, gives 128 + 13 = 141.
  if (spawned == 0 && waitpid(pid, &status, 0) == pid)
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class Cli : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& text) {
    auto path = dir_ / name;
    // Binary mode writes the text byte for byte, so expected columns hold. The temporary stream
    // closes at the end of this statement, before the tool opens the file.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  void SetUp() override {
    // The test's name in the path keeps the tests of this fixture out of each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("kelvo_cli_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(Cli, PrintsSourceOrJsonFromAFileOrStandardInput) {
  std::string f = file("a.rs", "fn f() { g(); }");
  CliRun r = run({f});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "fn f() {\n  g();\n}\n");
  r = run({"--json", "-"}, "x");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[\n  {\"ident\": \"x\", \"span\": \"1:1\"}\n]\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Cli, LexErrorsAndUnreadableFilesFail) {
  std::string f = file("bad.rs", "fn f() {\n  \"open\n");
  CliRun r = run({f});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, f + ":2:3: error: unterminated double quote string\n");
  // Delimiters read as rustc says them: at the one left open.
  std::string open = file("open.rs", "fn f() {\n    h(\n}\n");
  r = run({open});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, open + ":2:6: error: mismatched closing delimiter: `}`; the `(` at 2:6 is unclosed, and the `}` at 3:1 "
                          "does not match it\n");
  // Without the C++ escapes the input is `a $ \`: the `$` lexes, the backslash in column 5 does
  // not, and the message shows it escaped, as two backslashes.
  r = run({"--json", "-"}, "a $ \\");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "<stdin>:1:5: error: unknown start of token: \\\\\n");
  r = run({(dir_ / "missing.rs").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.rs: error: cannot read the file"), std::string::npos);
  // A directory opens but cannot be read.
  r = run({dir_.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, dir_.string() + ": error: cannot read the file\n");
}

TEST_F(Cli, ParseReportsEachFailingFile) {
  std::string good = file("good.rs", "fn f() {}\n");
  std::string bad = file("bad.rs", "fn f() {}\nstruct = ;\n");
  std::string unlexable = file("unlexable.rs", "'");
  CliRun r = run({"--parse", good});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = run({"--parse", good, bad, unlexable});
  EXPECT_EQ(r.status, 1);
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
  // parser's wording free. `struct ` is seven characters, which puts the `=` in column 8.
  EXPECT_EQ(r.out.rfind(bad + ":2:8: error: ", 0), 0u) << r.out;
  // The leading newline requires this message to start a later line than the one for `bad`: a file
  // that fails does not stop the files after it.
  EXPECT_NE(r.out.find("\n" + unlexable + ":1:1: error: unterminated character literal\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  // An error at the end of the file points just past its last character.
  std::string cut = file("cut.rs", "fn f()");
  r = run({"--parse", cut});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind(cut + ":1:7: error: unexpected end of input", 0), 0u) << r.out;
}

TEST_F(Cli, FnPrintsOnlyTheNamedFunctions) {
  std::string f = file("f.rs", "struct S;\nimpl S {\n  fn new() -> S { S }\n}\nfn g() {}\nfn h() {}\n");
  // One `--fn` stands before the file and one after it, and both count. `new` is found inside the
  // impl block.
  CliRun r = run({"--fn", "new", f, "--fn", "h"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "fn new() -> S {\n  S\n}\nfn h() {}\n");
  r = run({"--json", "--fn", "h", f});
  EXPECT_EQ(r.status, 0) << r.err;
  // Spans are places in the whole file, not in the excerpt printed: `h` is on the sixth line of
  // the source.
  EXPECT_EQ(r.out,
            "[\n"
            "  {\"ident\": \"fn\", \"span\": \"6:1\"},\n"
            "  {\"ident\": \"h\", \"span\": \"6:4\"},\n"
            "  {\"group\": \"(\", \"span\": \"6:5\", \"tokens\": []},\n"
            "  {\"group\": \"{\", \"span\": \"6:8\", \"tokens\": []}\n"
            "]\n");
  // Each unknown name is an error; nothing is printed.
  r = run({"--fn", "g", "--fn", "S", "--fn", "nope", f});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, f + ": error: no function named `S`\n" + f + ": error: no function named `nope`\n");
  // The functions of a file are known only when it parses.
  r = run({"--fn", "f", "-"}, "fn f() {}\nstruct = ;");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("<stdin>:2:8: error: ", 0), 0u) << r.err;
  r = run({f, "--fn"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("kelvo-expand: error: `--fn` needs a function name\nusage:", 0), 0u) << r.err;
}

TEST_F(Cli, UsageErrors) {
  // No file at all, or two where one is allowed.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--json"}, {"a", "b"}, {"--parse"}}) {
    CliRun r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
  // Options that are known by themselves are reported as unknown in a combination the tool does
  // not have, such as `--help` with a file.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--bogus", "a.rs"}, {"-j", "a.rs"}, {"--json", "--parse", "a.rs"}, {"--parse", "a.rs", "-x"}, {"--help", "a.rs"}}) {
    CliRun r = run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("kelvo-expand: error: unknown option `", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nusage: kelvo-expand [--json] [--fn NAME]... FILE\n"), std::string::npos) << r.err;
  }
}

TEST_F(Cli, HelpAndVersion) {
  CliRun r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: kelvo-expand [--json] [--fn NAME]... FILE\n"), std::string::npos);
  EXPECT_NE(r.out.find("--parse"), std::string::npos);
  EXPECT_EQ(r.err, "");
  // The version is the macro crate's.
  std::ifstream manifest(std::string(KELVO_SOURCE_DIR) + "/kelvo-instrument/Cargo.toml");
  std::string line, version;
  // The prefix is 11 characters long, so the version runs from index 11 to the next quote: for
  // `version = "1.2.3"` that quote is at 16 and the length is 5. The first such line wins.
  while (version.empty() && std::getline(manifest, line))
    if (line.rfind("version = \"", 0) == 0) version = line.substr(11, line.find('"', 11) - 11);
  ASSERT_FALSE(version.empty());
  r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "kelvo-expand " + version + "\n");
}

// Input that cannot be source ends the read at once, whatever its size, and a file over the
// limit is refused before it is read; every output that cannot be written is a message and
// status 1, and a closed pipe ends the run as SIGPIPE does. Run as a shell runs the tool.
TEST_F(Cli, ReadsWithinBoundsAndReportsEveryWriteFailure) {
  std::string a = file("a.rs", "fn f() {}\n");
  std::string bad = file("bad.rs", "struct = ;\n");
  std::string over = file("over.rs", ""), at = file("at.rs", "");
  std::filesystem::resize_file(over, kMaxInputBytes + 1);  // sparse: nothing is written
  // The limit itself is allowed: this file is read and fails on its first zero byte, while one
  // byte more is refused for its size.
  std::filesystem::resize_file(at, kMaxInputBytes);
  const std::string cannot_write = "kelvo-expand: error: cannot write the output\n";
  // `in` and `out` go to run_child as the child's standard input and output. The same oversized
  // file is refused when named as an argument, but fails on its first zero byte when it comes as
  // standard input. Random bytes fail at no fixed place and in one of two ways, hence the pattern.
  struct Case {
    std::vector<std::string> args;
    std::string in, out;
    int status;
    std::string err;  // a pattern where it starts with `^`
  } cases[] = {
      {{"/dev/zero"}, "/dev/null", "/dev/null", 1, "/dev/zero:1:1: error: unknown start of token: \\0\n"},
      {{"-"}, "/dev/zero", "/dev/null", 1, "<stdin>:1:1: error: unknown start of token: \\0\n"},
      {{"--json", "/dev/urandom"}, "/dev/null", "/dev/null", 1,
       "^/dev/urandom:[0-9]+:[0-9]+: error: (invalid UTF-8 in source text|unknown start of token: \\\\0)\n$"},
      {{over}, "/dev/null", "/dev/null", 1, over + ": error: input larger than 1 GiB\n"},
      {{"--parse", over}, "/dev/null", "/dev/null", 1, ""},
      {{at}, "/dev/null", "/dev/null", 1, at + ":1:1: error: unknown start of token: \\0\n"},
      {{"-"}, over, "/dev/null", 1, "<stdin>:1:1: error: unknown start of token: \\0\n"},
      {{a}, "/dev/null", "/dev/full", 1, cannot_write},
      {{"--json", a}, "/dev/null", "/dev/full", 1, cannot_write},
      {{"--fn", "f", a}, "/dev/null", "/dev/full", 1, cannot_write},
      {{"--parse", bad}, "/dev/null", "/dev/full", 1, cannot_write},
      {{"--help"}, "/dev/null", "/dev/full", 1, cannot_write},
      {{"--version"}, "/dev/null", "/dev/full", 1, cannot_write},
      {{a}, "/dev/null", kClosedPipe, 128 + SIGPIPE, ""},
      {{"--json", a}, "/dev/null", kClosedPipe, 128 + SIGPIPE, ""},
      {{"--version"}, "/dev/null", kClosedPipe, 128 + SIGPIPE, ""},
  };
  for (const auto& c : cases) {
    std::string what = c.args.back() + " < " + c.in + " > " + c.out;
    ChildRun r = run_child(c.args, c.in, c.out);
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    if (c.err.rfind("^", 0) == 0) {
      EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << what << "\n" << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << what;
    }
  }
  // --parse reports on standard output.
  ChildRun r = run_child({"--parse", over}, "/dev/null", kCapture);
  EXPECT_EQ(r.out, over + ": error: input larger than 1 GiB\n");
}

// Deep nesting goes through in time and space that grow with the input, not with its
// square; with and without the attribute (whose item then does not parse at that depth).
TEST_F(Cli, DeeplyNestedInputPrintsInBoundedSpace) {
  constexpr std::size_t kDepth = 100000;
  // nest("(", ")", 2) gives `((x))`.
  auto nest = [](std::string_view open, std::string_view close, std::size_t n) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s += open;
    s += 'x';
    for (std::size_t k = 0; k < n; ++k) s += close;
    return s;
  };
  // `{[(` opens three levels at a time, so a third of the count, 33333, gives 99999 levels.
  const std::string inputs[] = {
      nest("{", "}", kDepth),
      "fn f() { " + nest("(", ")", kDepth) + " }",
      "#[instrument] fn f() { " + nest("{", "}", kDepth) + " }",
      "#[instrument] fn f() { " + nest("{[(", ")]}", kDepth / 3) + " }",
      "mod m { fn f() { " + nest("{ a; ", "}", kDepth) + " } }",
  };
  for (const std::string& input : inputs) {
    for (const char* mode : {"", "--json"}) {
      // An empty mode means no option; passed on, it would be an argument of its own.
      CliRun r = *mode ? run({mode, "-"}, input) : run({"-"}, input);
      EXPECT_EQ(r.status, 0) << input.substr(0, 40) << " " << mode << ": " << r.err;
      // The first input is 200001 bytes, so its bound is about 40 MB. Indenting every level by two
      // more spaces would take about 10^10 bytes for the opening lines alone.
      EXPECT_LT(r.out.size(), 200 * input.size()) << input.substr(0, 40) << " " << mode;
    }
  }
}

// An exception (here from the output stream) is a message and status 2, never a crash.
TEST_F(Cli, AnExceptionIsAMessageAndStatus2) {
  // The buffer has no room of its own, so the first character written reaches overflow and throws.
  struct FailingBuffer : std::streambuf {
    int overflow(int) override { throw std::bad_alloc(); }
  } buffer;
  std::ostream out(&buffer);
  // Without this mask the stream would swallow the exception and only set badbit; with it, the
  // bad_alloc itself is thrown on to run_cli, as the message expected below shows.
  out.exceptions(std::ios::badbit);
  std::istringstream in("fn f() {}");
  std::ostringstream err;
  EXPECT_EQ(run_cli({"-"}, in, out, err), 2);
  EXPECT_EQ(err.str(), "kelvo-expand: error: out of memory\n");
}

}  // namespace
}  // namespace kelvo::tools
