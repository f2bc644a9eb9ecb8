/*
 * Runs one command line to an exit status: the arguments choose between help, version, a parse
 * check of one or more files and the expansion of a single one. Both file modes go through load,
 * which reads the whole text, lexes it and reports a failure itself, so its callers only turn an
 * empty result into status 1. The positions that come with the tokens turn spans into lines and
 * columns. run_cli wraps all of this and turns standard exceptions into a message and status 2.
 */
#include "tools/cli.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <variant>

#include "platform/lex/lexer.hpp"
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
  // fread returns 0 at the end of the file and on an error alike, so only ferror tells a complete
  // text from a cut one. It must be asked before fclose, which ends the use of `f`.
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
  // std::get gives an lvalue here; without the move the whole token stream and its positions would
  // be copied.
  return std::move(std::get<Lexed>(r));
}

// Every failure of a file, whether it cannot be read, lexed or parsed, is one line of the
// report on `out`: the report is this mode's output.
int parse_files(const std::vector<std::string>& paths, std::istream& in, std::ostream& out) {
  int status = 0;
  for (const auto& path : paths) {
    auto lexed = load(path, in, out);
    if (!lexed) {
      // load has already written the line for this file, so only the status is left to set, and
      // the remaining files are still checked.
      status = 1;
      continue;
    }
    // The visitor is empty because only the resulting status matters here. Parsing stops at the
    // first error, so a file gives at most one line.
    Status parsed = for_each_item(lexed->tokens, [](const syntax::SyntaxTree&, syntax::NodeId) {});
    if (!parsed.ok()) {
      // A span is used as an index into the positions, so kCallSite and anything past the table
      // must be ruled out before the lookup.
      SpanId s = parsed.error().span();
      // A file's call site is its end: where "unexpected end of input" at the top level points.
      Position at = s != kCallSite && s < lexed->positions.size() ? lexed->positions[s] : lexed->end;
      report(out, path, at, parsed.error().message());
      status = 1;
    }
  }
  return status;
}

constexpr const char* kUsage =
    "usage: kelvo-expand [--json] FILE\n"
    "       kelvo-expand --parse FILE...\n"
    "       kelvo-expand --help | --version\n";

int usage(std::ostream& err) {
  err << kUsage;
  return 2;
}

void help(std::ostream& out) {
  out << "kelvo-expand " KELVO_VERSION ": expands #[instrument] in a Rust source file, as the compiler would.\n\n"
      << kUsage
      << "\n"
         "  FILE        a Rust source file, or - for standard input\n"
         "  (default)   print the expanded file as readable Rust source\n"
         "  --json      print every output token with its span (LINE:COL of the input, or call-site)\n"
         "  --parse     only parse each FILE; print FILE:LINE:COL: error: MESSAGE for each that fails\n"
         "  --help      print this text\n"
         "  --version   print the version\n"
         "\n"
         "Exit status: 0; 1 when a FILE cannot be read or does not lex (with --parse: or does not\n"
         "parse); 2 for a usage error or when the tool itself fails (e.g. out of memory).\n";
}

// A lone `-` has length 1 and so is not an option: it names standard input.
bool is_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

int expand(const std::string& path, bool json, std::istream& in, std::ostream& out, std::ostream& err) {
  // Loading comes before a printer is made, so a file that cannot be read or lexed leaves `out`
  // untouched.
  auto lexed = load(path, in, err);
  if (!lexed) return 1;
  if (json) {
    JsonWriter writer(out, lexed->positions);
    expand_file(lexed->tokens, writer);
    writer.finish();
  } else {
    SourcePrinter printer(out);
    expand_file(lexed->tokens, printer);
    printer.finish();
  }
  // Buffered output may fail only when it is flushed, so the flush comes before the check; a
  // failed write then gives status 1.
  out.flush();
  return out.good() ? 0 : 1;
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // The comma runs the void call and yields 0 as the status. With a further argument `--help` is
  // not matched here and ends as an unknown option below.
  if (args.size() == 1 && args[0] == "--help") return help(out), 0;
  if (args.size() == 1 && args[0] == "--version") return out << "kelvo-expand " KELVO_VERSION "\n", 0;
  bool parse = !args.empty() && args[0] == "--parse";
  bool json = !args.empty() && args[0] == "--json";
  // Only a leading mode flag is dropped. `--json --parse a.rs` leaves `--parse` in the list, and
  // the loop below rejects it.
  std::vector<std::string> files(args.begin() + (parse || json ? 1 : 0), args.end());
  for (const auto& f : files) {
    if (is_option(f)) {
      err << "kelvo-expand: error: unknown option `" << f << "`\n";
      return usage(err);
    }
  }
  // --parse needs at least one file; expansion, with or without --json, needs exactly one.
  if (parse) return files.empty() ? usage(err) : parse_files(files, in, out);
  if (files.size() != 1) return usage(err);
  return expand(files[0], json, in, out, err);
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // Nothing may escape as a crash: deep input or a huge file ends in a message.
  try {
    return run(args, in, out, err);
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler must stand first to be reached.
    err << "kelvo-expand: error: out of memory\n";
  } catch (const std::exception& e) {
    err << "kelvo-expand: error: " << e.what() << '\n';
  }
  // Reached only from the handlers, since a normal run returns its own status above.
  return 2;
}

}  // namespace kelvo::tools
