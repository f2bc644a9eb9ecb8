#include "tools/expand_file.hpp"

#include <algorithm>
#include <optional>

#include "platform/lex/compile_error.hpp"
#include "platform/lex/input_ref.hpp"
#include "platform/syntax/parser.hpp"
#include "src/lib/instrument.hpp"

namespace kelvo::tools {
namespace {

// Output that keeps producing the attribute is expanded this many times, then left as it is.
constexpr int kMaxRescans = 64;
// The token-level scan recurses into groups; deeper ones are copied without a look inside.
constexpr int kMaxScanDepth = 256;

bool path_sep(const TokenStream& ts, std::size_t k, std::size_t end) {
  return k + 1 < end && ts[k].is_punct(':') && ts[k].spacing() == Spacing::Joint && ts[k + 1].is_punct(':');
}

// A name as the compiler resolves it: `r#instrument` names `instrument` too.
bool is_name(const Token& t, std::string_view name) { return t.is_ident() && t.text() == name; }

// When the outer attribute `#[...]` at `hash` is `instrument`, its argument tokens.
std::optional<TokenStream> instrument_args(const TokenStream& ts, std::size_t hash) {
  std::size_t open = hash + 1;
  std::size_t close = open + ts[open].partner();
  std::size_t i = open + 1;
  if (path_sep(ts, i, close)) {
    i += 2;
    if (i >= close || !is_name(ts[i], "kelvo") || !path_sep(ts, i + 1, close)) return std::nullopt;
    i += 3;
  } else if (i < close && is_name(ts[i], "kelvo") && path_sep(ts, i + 1, close)) {
    i += 3;
  }
  if (i >= close || !is_name(ts[i], "instrument")) return std::nullopt;
  ++i;
  TokenStream args;
  if (i == close) return args;
  if (!ts[i].is_open(Delim::Paren) || ts.tree_end(i) != close) return std::nullopt;
  args.append_range(ts, i + 1, close - 1);
  return args;
}

bool at_outer_attr(const TokenStream& ts, std::size_t i, std::size_t end) {
  return i + 1 < end && ts[i].is_punct('#') && ts[i + 1].is_open(Delim::Bracket);
}

// The name of the function item `node`, or nothing when it is none.
std::optional<std::string_view> fn_name(const syntax::SyntaxTree& t, syntax::NodeId node) {
  if (t.kind(node) != syntax::SyntaxKind::Fn) return std::nullopt;
  auto sig = t.child(node, syntax::SyntaxKind::Signature);
  auto name = sig ? t.child(*sig, syntax::SyntaxKind::Name) : std::nullopt;
  if (!name) return std::nullopt;
  return t.stream()[t[*name].first_token].text();
}

// `r#f` names `f`, as in the source.
bool names(std::string_view given, std::string_view fn) {
  if (given.substr(0, 2) == "r#") given.remove_prefix(2);
  return given == fn;
}

bool selected(const syntax::SyntaxTree& t, syntax::NodeId node, const FnNames& only) {
  auto name = fn_name(t, node);
  return name && std::any_of(only.begin(), only.end(), [&](const std::string& n) { return names(n, *name); });
}

bool mentions_instrument(const TokenStream& ts) {
  for (std::size_t i = 0; i + 1 < ts.size(); ++i)
    if (at_outer_attr(ts, i, ts.size()) && instrument_args(ts, i)) return true;
  return false;
}

class Expander {
 public:
  explicit Expander(const AttributeMacro& macro) : macro_(macro) {}

  void expand(const TokenStream& ts, int rescans, TokenSink& out) {
    if (rescans > kMaxRescans || !mentions_instrument(ts)) return out.put_all(ts);
    // Parsed twice, item by item, so that no whole tree is kept: once to learn whether the
    // file parses, once to emit it.
    if (for_each_item(ts, [](const syntax::SyntaxTree&, syntax::NodeId) {}).ok()) {
      Status emitted =
          for_each_item(ts, [&](const syntax::SyntaxTree& t, syntax::NodeId n) { emit(t, n, out, rescans); });
      (void)emitted;  // the same tokens parse the same way again
    } else {
      scan(ts, 0, ts.size(), true, out, rescans, 0);
    }
  }

  // Only the named functions, each expanded as in the whole file.
  void expand_only(const TokenStream& ts, const FnNames& only, TokenSink& out) {
    Status parsed = for_each_item(ts, [&](const syntax::SyntaxTree& t, syntax::NodeId n) { select(t, n, only, out); });
    (void)parsed;  // what comes before an error is handed over
  }

 private:
  void invoke(TokenStream args, TokenStream item, TokenSink& out, int rescans) {
    expand(macro_(std::move(args), std::move(item)), rescans + 1, out);
  }

  // The syntax tree knows where every item is, nested ones included (in modules, impl and
  // trait blocks, and among the statements of any block).
  void emit(const syntax::SyntaxTree& t, syntax::NodeId node, TokenSink& out, int rescans) {
    const TokenStream& ts = t.stream();
    std::vector<syntax::NodeId> kids = t.children(node);
    if (syntax::is_item(t.kind(node))) {
      for (syntax::NodeId c : kids) {
        const syntax::NodeRecord& a = t[c];
        if (a.kind != syntax::SyntaxKind::Attr || !at_outer_attr(ts, a.first_token, a.token_end)) continue;
        auto args = instrument_args(ts, a.first_token);
        if (!args) continue;
        TokenStream item;  // the item without this attribute
        t.print(node, item, {syntax::TokenEdit{a.first_token, a.token_end, TokenStream()}});
        invoke(std::move(*args), std::move(item), out, rescans);
        return;
      }
    }
    std::uint32_t pos = t[node].first_token;
    for (syntax::NodeId c : kids) {
      for (; pos < t[c].first_token; ++pos) out.put(ts[pos]);
      emit(t, c, out, rescans);
      pos = t[c].token_end;
    }
    for (; pos < t[node].token_end; ++pos) out.put(ts[pos]);
  }

  void select(const syntax::SyntaxTree& t, syntax::NodeId node, const FnNames& only, TokenSink& out) {
    if (selected(t, node, only)) return emit(t, node, out, 0);
    for (syntax::NodeId c : t.children(node)) select(t, c, only, out);
  }

  // The fallback for a file that does not parse: a token-level scan. An item is taken to be
  // an attribute run at the start of a group or after `;`, `]` or a brace group, followed by
  // the tokens up to the first brace group or `;` at the same level.
  void scan(const TokenStream& ts, std::size_t begin, std::size_t end, bool item_start, TokenSink& out,
            int rescans, int depth) {
    std::size_t i = begin;
    while (i < end) {
      const Token& t = ts[i];
      if (item_start && at_outer_attr(ts, i, end)) {
        std::size_t run = i;
        std::optional<std::size_t> found;
        std::optional<TokenStream> args;
        while (at_outer_attr(ts, i, end)) {
          if (!found && (args = instrument_args(ts, i))) found = i;
          i = ts.tree_end(i + 1);
        }
        if (!found) {
          for (std::size_t k = run; k < i; ++k) out.put(ts[k]);
          item_start = false;
          continue;
        }
        while (i < end) {
          if (ts[i].is_punct(';')) {
            ++i;
            break;
          }
          bool brace = ts[i].is_open(Delim::Brace);
          i = ts.tree_end(i);
          if (brace) break;
        }
        TokenStream item;
        item.append_range(ts, run, *found);
        item.append_range(ts, ts.tree_end(*found + 1), i);
        invoke(std::move(*args), std::move(item), out, rescans);
        item_start = true;
        continue;
      }
      if (t.is_open()) {
        std::size_t close = i + t.partner();
        if (depth < kMaxScanDepth) {
          out.put(t);
          scan(ts, i + 1, close, t.delim() == Delim::Brace, out, rescans, depth + 1);
          out.put(ts[close]);
        } else {
          for (std::size_t k = i; k <= close; ++k) out.put(ts[k]);
        }
        item_start = t.delim() != Delim::Paren;
        i = close + 1;
        continue;
      }
      out.put(t);
      item_start = t.is_punct(';');
      ++i;
    }
  }

  const AttributeMacro& macro_;
};

}  // namespace

Status for_each_item(const TokenStream& file, const ItemVisitor& each) {
  syntax::ParseState state;
  syntax::Cursor cur(file, state);
  const syntax::TreeBuilder::Checkpoint empty = state.tree.checkpoint();
  // Each element, once handed over, is cut off the tree.
  auto hand_over = [&] {
    for (syntax::NodeId n : cur.tree().roots_between(0, static_cast<std::uint32_t>(cur.tree().size())))
      each(cur.tree(), n);
    state.tree.rollback(empty);
  };
  KELVO_CHECK(syntax::parse_inner_attrs(cur));
  hand_over();
  while (!cur.eof()) {
    KELVO_CHECK(syntax::parse_item(cur));
    hand_over();
  }
  return ok_status();
}

void expand_file(const TokenStream& file, const AttributeMacro& macro, TokenSink& out, const FnNames& only) {
  if (only.empty()) return Expander(macro).expand(file, 0, out);
  Expander(macro).expand_only(file, only, out);
}

void expand_file(const TokenStream& file, TokenSink& out, const FnNames& only) {
  // The call as the bridge makes it: the answer refers to the marked input, and is read resolved.
  auto call = [](TokenStream args, TokenStream item) {
    mark_call_input(args, item);
    Result<TokenStream> answer = resolve_refs(instrument(args, item), args, item);
    return answer ? std::move(answer).value() : to_compile_error(answer.error());
  };
  expand_file(file, call, out, only);
}

TokenStream expand_file(const TokenStream& file, const AttributeMacro& macro, const FnNames& only) {
  StreamSink out;
  expand_file(file, macro, out, only);
  return std::move(out.stream);
}

Result<FnNames> unknown_fns(const TokenStream& file, const FnNames& only) {
  std::vector<bool> found(only.size(), false);
  KELVO_CHECK(for_each_item(file, [&](const syntax::SyntaxTree& t, syntax::NodeId n) {
    for (std::uint32_t i = t.subtree_begin(n); i <= n.index; ++i) {
      auto name = fn_name(t, syntax::NodeId{i});
      for (std::size_t k = 0; name && k < only.size(); ++k) found[k] = found[k] || names(only[k], *name);
    }
  }));
  FnNames unknown;
  for (std::size_t k = 0; k < only.size(); ++k)
    if (!found[k]) unknown.push_back(only[k]);
  return unknown;
}

}  // namespace kelvo::tools
