#include "tools/cli.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelvo::tools {
namespace {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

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
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  void SetUp() override {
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
  EXPECT_EQ(r.out.rfind(bad + ":2:8: error: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n" + unlexable + ":1:1: error: unterminated character literal\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  // An error at the end of the file points just past its last character.
  std::string cut = file("cut.rs", "fn f()");
  r = run({"--parse", cut});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind(cut + ":1:7: error: unexpected end of input", 0), 0u) << r.out;
}

TEST_F(Cli, UsageErrors) {
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--json"}, {"a", "b"}, {"--parse"}}) {
    CliRun r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
}

}  // namespace
}  // namespace kelvo::tools
