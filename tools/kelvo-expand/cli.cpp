#include "tools/kelvo-expand/cli.hpp"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/lex/internal_error.hpp"
#include "platform/lex/lexer.hpp"
#include "tools/kelvo-expand/expand_file.hpp"
#include "tools/kelvo-expand/json_output.hpp"
#include "tools/kelvo-expand/source_input.hpp"
#include "tools/kelvo-expand/source_printer.hpp"

namespace kelvo::tools {
namespace {

std::string display_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }

void report(std::ostream& s, const std::string& path, Position at, const std::string& message) {
  s << display_name(path) << ':' << at.line << ':' << at.col << ": error: " << message << '\n';
}

// A parse error, where it stands in the file.
void report(std::ostream& s, const std::string& path, const Lexed& lexed, const Error& e) {
  SpanId span = e.span();
  // A file's call site is its end: where "unexpected end of input" at the top level points.
  Position at = span != kCallSite && span < lexed.positions.size() ? lexed.positions[span] : lexed.end;
  report(s, path, at, e.message());
}

// Output that cannot be written (a full disk, a closed descriptor) fails the run; a closed pipe
// ends it before, by SIGPIPE.
int written(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out.good()) return 0;
  err << "kelvo-expand: error: cannot write the output\n";
  return 1;
}

// Reads and lexes a file; on failure reports on `err` and returns nothing.
std::optional<Lexed> load(const std::string& path, std::istream& in, std::ostream& err) {
  auto text = read_source(path, in);
  if (auto* e = std::get_if<ReadError>(&text)) {
    err << display_name(path) << ": error: " << e->message << '\n';
    return std::nullopt;
  }
  LexResult r = lex(std::get<std::string>(text));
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
    Status parsed = for_each_item(lexed->tokens, [](const syntax::SyntaxTree&, syntax::NodeId) {});
    if (!parsed.ok()) {
      report(out, path, *lexed, parsed.error());
      status = 1;
    }
  }
  return status;
}

constexpr const char* kUsage =
    "usage: kelvo-expand [--json] [--fn NAME]... FILE\n"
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
         "  FILE        a Rust source file, or - for standard input; at most 1 GiB\n"
         "  (default)   print the expanded file as readable Rust source\n"
         "  --json      print every output token with its span (LINE:COL of the input, or call-site)\n"
         "  --fn NAME   expand and print only the functions named NAME, wherever they are (repeatable);\n"
         "              FILE must parse, and a NAME that no function has is an error\n"
         "  --parse     only parse each FILE; print FILE:LINE:COL: error: MESSAGE for each that fails\n"
         "  --help      print this text\n"
         "  --version   print the version\n"
         "\n"
         "Exit status: 0; 1 when a FILE cannot be read, is larger than 1 GiB or does not lex (with\n"
         "--parse or --fn: or does not parse), when a NAME is unknown, or when the output cannot be\n"
         "written; 2 for a usage error or when the tool itself fails (e.g. out of memory). A closed\n"
         "pipe ends the run as SIGPIPE does.\n";
}

bool is_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

struct ExpandOptions {
  bool json = false;
  FnNames fns;
};

int expand(const std::string& path, const ExpandOptions& o, std::istream& in, std::ostream& out, std::ostream& err) {
  auto lexed = load(path, in, err);
  if (!lexed) return 1;
  if (!o.fns.empty()) {
    Result<FnNames> unknown = unknown_fns(lexed->tokens, o.fns);
    if (!unknown) {
      report(err, path, *lexed, unknown.error());
      return 1;
    }
    for (const auto& name : *unknown) err << display_name(path) << ": error: no function named `" << name << "`\n";
    if (!unknown->empty()) return 1;
  }
  if (o.json) {
    JsonWriter writer(out, lexed->positions);
    expand_file(lexed->tokens, writer, o.fns);
    writer.finish();
  } else {
    SourcePrinter printer(out);
    expand_file(lexed->tokens, printer, o.fns);
    printer.finish();
  }
  return written(out, err);
}

int unknown_option(const std::string& arg, std::ostream& err) {
  err << "kelvo-expand: error: unknown option `" << arg << "`\n";
  return usage(err);
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && args[0] == "--help") return help(out), written(out, err);
  if (args.size() == 1 && args[0] == "--version") return out << "kelvo-expand " KELVO_VERSION "\n", written(out, err);
  if (!args.empty() && args[0] == "--parse") {
    std::vector<std::string> files(args.begin() + 1, args.end());
    for (const auto& f : files)
      if (is_option(f)) return unknown_option(f, err);
    if (files.empty()) return usage(err);
    int status = parse_files(files, in, out);
    return std::max(status, written(out, err));
  }
  ExpandOptions o;
  std::vector<std::string> files;
  for (std::size_t k = 0; k < args.size(); ++k) {
    if (args[k] == "--json") {
      o.json = true;
    } else if (args[k] == "--fn") {
      if (++k == args.size()) {
        err << "kelvo-expand: error: `--fn` needs a function name\n";
        return usage(err);
      }
      o.fns.push_back(args[k]);
    } else if (is_option(args[k])) {
      return unknown_option(args[k], err);
    } else {
      files.push_back(args[k]);
    }
  }
  if (files.size() != 1) return usage(err);
  return expand(files[0], o, in, out, err);
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // Nothing may escape as a crash: deep input or a huge file ends in a message. The status is
  // optional so that a fault whose message cannot be written either still exits with 2.
  auto status = guarded([&]() -> std::optional<int> { return run(args, in, out, err); },
                        [&](std::string_view what) -> std::optional<int> {
                          err << "kelvo-expand: error: " << what << '\n';
                          return 2;
                        });
  return status.value_or(2);
}

}  // namespace kelvo::tools
