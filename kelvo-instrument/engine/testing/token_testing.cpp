/*
 * Helpers over token streams that count top-level trees, wrap a stream in a group and render
 * spans.
 */
#include "testing/token_testing.hpp"

#include "platform/lex/render.hpp"

namespace kelvo {

std::size_t tree_count(const TokenStream& ts) { return ts.trees_in(0, ts.size()); }

void group(TokenStream& ts, Delim d, SpanId span, const TokenStream& inner, SpanId close_span) {
  ts.open(d, span);
  ts.append(inner);
  ts.close(close_span);
}

std::string render_with_spans(const TokenStream& ts) {
  return render_tokens(ts, [](const Token& t, std::string& out) {
    // A Close prints no mark, so the close_span given to group does not show here.
    if (t.is_close()) return;
    out += '@';
    out += t.span == kCallSite ? std::string("cs") : std::to_string(t.span);
  });
}

}  // namespace kelvo
