/*
 * Numbers the input's records across both streams and uses those numbers to turn references in an
 * output back into the trees they name.
 */
#include "platform/lex/input_ref.hpp"

namespace kelvo {

void mark_call_input(TokenStream& args, TokenStream& item) {
  args.mark_input(0);
  item.mark_input(static_cast<std::uint32_t>(args.size()));
}

const TokenStream* locate_input(const TokenStream& args, const TokenStream& item, std::size_t index,
                                std::size_t& offset) {
  if (index < args.size()) {
    offset = index;
    return &args;
  }
  // The test above keeps this subtraction from wrapping. With 3 argument and 2 item records, index
  // 4 is item offset 1 and index 5 is nowhere.
  if (index - args.size() < item.size()) {
    offset = index - args.size();
    return &item;
  }
  return nullptr;
}

const TokenStream* referenced_tree(const Token& ref, const TokenStream& args, const TokenStream& item,
                                   std::size_t& offset) {
  const TokenStream* s = ref.is_ref() ? locate_input(args, item, ref.partner(), offset) : nullptr;
  // A Close starts no tree, and a span that differs from the record's means the reference does not
  // belong to this input.
  if (s == nullptr || (*s)[offset].is_close() || (*s)[offset].span != ref.span) return nullptr;
  return s;
}

Result<TokenStream> resolve_refs(const TokenStream& out, const TokenStream& args, const TokenStream& item) {
  TokenStream plain;
  plain.reserve(out.size());
  for (const Token& t : out.tokens()) {
    if (!t.is_ref()) {
      plain.push(t);
      continue;
    }
    std::size_t off = 0;
    const TokenStream* s = referenced_tree(t, args, item, off);
    if (s == nullptr) return Error(diagnostic<Diag::NoSuchInputTree>(), t.span);
    plain.append_copy(*s, off, s->tree_end(off));
  }
  return plain;
}

}  // namespace kelvo
