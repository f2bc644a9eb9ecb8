/*
 * Drives run_cli in process, with string streams in place of the standard ones, and checks the
 * status and both outputs. The fixture gives each test a directory for its source files and
 * removes it afterwards. The cases cover printing, read and lex failures, --parse reports, usage
 * errors, help and version, very deep nesting and an output stream that throws. Many checks
 * compare exact text, so a change of wording or layout in the tool shows up here.
 */
#include "tools/cli.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

namespace kelvo::tools {
namespace {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Each call makes fresh streams, so nothing carries over from one run to the next.
CliRun run(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = run_cli(args, in, out, err);
  return {status, out.str(), err.str()};
}

class Cli : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& text) {
    auto path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Binary mode keeps each `\n` a single byte on every platform.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture do not share a directory.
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
  // Four spaces and `h` come before the parenthesis, which puts it in column 6.
  r = run({open});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, open + ":2:6: error: mismatched closing delimiter: `}`; the `(` at 2:6 is unclosed, and the `}` at 3:1 "
                          "does not match it\n");
  // The input ends in one backslash, its fifth character, hence 1:5. The message shows it escaped,
  // as two.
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
  // rfind from position 0 is a starts-with test, so this also shows that good.rs printed nothing
  // ahead of it. `struct` and a space fill seven columns, which puts the `=` at 8.
  EXPECT_EQ(r.out.rfind(bad + ":2:8: error: ", 0), 0u) << r.out;
  // The leading newline requires this line to follow another: the run went on after bad.rs failed.
  EXPECT_NE(r.out.find("\n" + unlexable + ":1:1: error: unterminated character literal\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  // An error at the end of the file points just past its last character.
  std::string cut = file("cut.rs", "fn f()");
  r = run({"--parse", cut});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind(cut + ":1:7: error: unexpected end of input", 0), 0u) << r.out;
}

TEST_F(Cli, UsageErrors) {
  // These fail on the number of files: two for one expansion, none for the others.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--json"}, {"a", "b"}, {"--parse"}}) {
    CliRun r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
  // Each list holds an option that is unknown or out of place, such as `--help` beside a file. The
  // option is named before the usage text.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--bogus", "a.rs"}, {"-j", "a.rs"}, {"--json", "--parse", "a.rs"}, {"--parse", "a.rs", "-x"}, {"--help", "a.rs"}}) {
    CliRun r = run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("kelvo-expand: error: unknown option `", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nusage: kelvo-expand [--json] FILE\n"), std::string::npos) << r.err;
  }
}

TEST_F(Cli, HelpAndVersion) {
  CliRun r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: kelvo-expand [--json] FILE\n"), std::string::npos);
  EXPECT_NE(r.out.find("--parse"), std::string::npos);
  EXPECT_EQ(r.err, "");
  // The version is the macro crate's.
  std::ifstream manifest(std::string(KELVO_SOURCE_DIR) + "/kelvo-instrument/Cargo.toml");
  std::string line, version;
  // The prefix is 11 characters long, so the version runs from index 11 to the next quote. The
  // first line that matches ends the loop.
  while (version.empty() && std::getline(manifest, line))
    if (line.rfind("version = \"", 0) == 0) version = line.substr(11, line.find('"', 11) - 11);
  // A manifest that cannot be opened also leaves the version empty, and the test stops here.
  ASSERT_FALSE(version.empty());
  r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "kelvo-expand " + version + "\n");
}

// Deep nesting goes through in time and space that grow with the input, not with its
// square; with and without the attribute (whose item then does not parse at that depth).
TEST_F(Cli, DeeplyNestedInputPrintsInBoundedSpace) {
  constexpr std::size_t kDepth = 100000;
  // With n = 2, `(` and `)` give `((x))`.
  auto nest = [](std::string_view open, std::string_view close, std::size_t n) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s += open;
    s += 'x';
    for (std::size_t k = 0; k < n; ++k) s += close;
    return s;
  };
  // The mixed input opens three groups per repeat, so a third of the depth, 33333 repeats, still
  // makes 99999 levels.
  const std::string inputs[] = {
      nest("{", "}", kDepth),
      "fn f() { " + nest("(", ")", kDepth) + " }",
      "#[instrument] fn f() { " + nest("{", "}", kDepth) + " }",
      "#[instrument] fn f() { " + nest("{[(", ")]}", kDepth / 3) + " }",
      "mod m { fn f() { " + nest("{ a; ", "}", kDepth) + " } }",
  };
  for (const std::string& input : inputs) {
    // The empty string stands for a run without an option, which prints source.
    for (const char* mode : {"", "--json"}) {
      CliRun r = *mode ? run({mode, "-"}, input) : run({"-"}, input);
      EXPECT_EQ(r.status, 0) << input.substr(0, 40) << " " << mode << ": " << r.err;
      // The first input has 200001 bytes, so its limit is about 40 million. Indenting by two
      // spaces a level without a cap would need some 10 billion on the way in alone.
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
  // Without badbit in this mask the stream would swallow the exception and only set its state.
  // With it the original bad_alloc is rethrown and reaches run_cli's handler.
  out.exceptions(std::ios::badbit);
  std::istringstream in("fn f() {}");
  std::ostringstream err;
  EXPECT_EQ(run_cli({"-"}, in, out, err), 2);
  EXPECT_EQ(err.str(), "kelvo-expand: error: out of memory\n");
}

}  // namespace
}  // namespace kelvo::tools
