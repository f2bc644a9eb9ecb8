#include "tools/cli.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <variant>

#include "platform/lex/lexer.hpp"
#include "platform/syntax/parser.hpp"
#include "tools/expand_file.hpp"
#include "tools/json_output.hpp"
#include "tools/source_printer.hpp"

namespace kelvo::tools {
namespace {

std::optional<std::string> read_stream(std::istream& s) {
  try {
    std::string text((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    if (s.bad()) return std::nullopt;
    return text;
  } catch (const std::exception&) {  // a stream set to throw
    return std::nullopt;
  }
}

// With C stdio: reading a directory or a file that vanishes is an error value, not an exception.
std::optional<std::string> read_file(const std::string& path, std::istream& in) {
  if (path == "-") return read_stream(in);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return text;
}

std::string display_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }

void report(std::ostream& s, const std::string& path, Position at, const std::string& message) {
  s << display_name(path) << ':' << at.line << ':' << at.col << ": error: " << message << '\n';
}

// Reads and lexes a file; on failure reports on `err` and returns nothing.
std::optional<Lexed> load(const std::string& path, std::istream& in, std::ostream& err) {
  auto text = read_file(path, in);
  if (!text) {
    err << display_name(path) << ": error: cannot read the file\n";
    return std::nullopt;
  }
  LexResult r = lex(*text);
  if (auto* e = std::get_if<LexError>(&r)) {
    report(err, path, e->at, e->message);
    return std::nullopt;
  }
  return std::move(std::get<Lexed>(r));
}

// Every failure of a file, whether it cannot be read, lexed or parsed, is one line of the
// report on `out`: the report is this mode's output.
int parse_files(const std::vector<std::string>& paths, std::istream& in, std::ostream& out) {
  int status = 0;
  for (const auto& path : paths) {
    auto lexed = load(path, in, out);
    if (!lexed) {
      status = 1;
      continue;
    }
    auto tree = syntax::parse_file(lexed->tokens);
    if (!tree.ok()) {
      SpanId s = tree.error().span();
      // A file's call site is its end: where "unexpected end of input" at the top level points.
      Position at = s != kCallSite && s < lexed->positions.size() ? lexed->positions[s] : lexed->end;
      report(out, path, at, tree.error().message());
      status = 1;
    }
  }
  return status;
}

int usage(std::ostream& err) {
  err << "usage: kelvo-expand [--json] FILE\n       kelvo-expand --parse FILE...\n";
  return 2;
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (!args.empty() && args[0] == "--parse") {
    if (args.size() < 2) return usage(err);
    return parse_files(std::vector<std::string>(args.begin() + 1, args.end()), in, out);
  }
  bool json = !args.empty() && args[0] == "--json";
  std::size_t first = json ? 1 : 0;
  if (args.size() != first + 1) return usage(err);
  auto lexed = load(args[first], in, err);
  if (!lexed) return 1;
  TokenStream result = expand_file(lexed->tokens);
  out << (json ? to_json(result, lexed->positions) : print_source(result));
  out.flush();
  return out.good() ? 0 : 1;
}

}  // namespace kelvo::tools
