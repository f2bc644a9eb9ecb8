// Unicode character classes for the lexer.
#pragma once

#include <string>
#include <string_view>

namespace kelvo::unicode {

// XID_Start and XID_Continue: the letters that may begin and continue an identifier.
bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);
// Characters that the compiler writes as an escape when it turns a doc
// comment into a string literal (it uses Rust's debug escaping, which
// escapes what is not printable and combining marks).
bool needs_debug_escape(char32_t c);
// Normalization Form C: the compiler keeps identifiers (and lifetimes) in this form.
std::u32string nfc(std::u32string_view s);
// Emoji and pictographs: the compiler names them in its error for an identifier that contains one.
bool is_emoji(char32_t c);

}  // namespace kelvo::unicode
