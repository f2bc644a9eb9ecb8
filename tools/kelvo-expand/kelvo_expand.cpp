// kelvo-expand: expands `#[instrument]` in a Rust source file and prints the
// result as Rust source or JSON token trees; `--parse` checks that files parse.
#include <iostream>
#include <string>
#include <vector>

#include "tools/kelvo-expand/cli.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return kelvo::tools::run_cli(args, std::cin, std::cout, std::cerr);
}
