// The `kelvo-expand` command line, as a function of its arguments and streams:
//
//   kelvo-expand [--json] [--fn NAME]... FILE   FILE of Rust source, or - for standard input
//   kelvo-expand --parse FILE...
//   kelvo-expand --help | --version
//
// Expansion writes the result on `out` as it is made and a read or lex failure on `err`;
// --parse writes one line per failing file on `out`. Returns the exit status: 0; 1 when a
// file cannot be read, is over the input limit or does not lex (or, with --parse or --fn,
// does not parse), when a --fn NAME names no function, or when `out` fails; 2 for a usage
// error or any exception (out of memory, a stream that throws), reported on `err`.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kelvo::tools {

int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace kelvo::tools
