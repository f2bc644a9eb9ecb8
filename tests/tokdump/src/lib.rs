//! Test-only proc macro: `tokdump::dump! { ... }` writes the token trees it
//! receives, as JSON, to the file named by the environment variable
//! `TOKDUMP_OUT` at expansion time, and expands to nothing. The format is the
//! one `kelvo-expand --json` prints, so the two can be compared.

extern crate proc_macro;

use proc_macro::TokenStream;

#[cfg(tokdump_span_lines)]
mod dump {
    use proc_macro::{Delimiter, Spacing, Span, TokenStream, TokenTree};

    fn quote(s: &str, out: &mut String) {
        out.push('"');
        for c in s.chars() {
            match c {
                '"' => out.push_str("\\\""),
                '\\' => out.push_str("\\\\"),
                '\n' => out.push_str("\\n"),
                '\r' => out.push_str("\\r"),
                '\t' => out.push_str("\\t"),
                c if (c as u32) < 0x20 => out.push_str(&format!("\\u{:04x}", c as u32)),
                c => out.push(c),
            }
        }
        out.push('"');
    }

    /// `"KIND": "TEXT"`, then `"spacing": ...` when given, then the span's line and column.
    fn entry(kind: &str, text: &str, spacing: &str, s: Span, out: &mut String) {
        out.push_str(&format!("\"{}\": ", kind));
        quote(text, out);
        if !spacing.is_empty() {
            out.push_str(&format!(", \"spacing\": \"{}\"", spacing));
        }
        out.push_str(&format!(", \"span\": \"{}:{}\"", s.line(), s.column()));
    }

    pub fn stream(ts: TokenStream, out: &mut String) {
        out.push('[');
        let mut first = true;
        for tt in ts {
            if !first {
                out.push(',');
            }
            first = false;
            out.push('{');
            match tt {
                TokenTree::Ident(i) => entry("ident", &i.to_string(), "", i.span(), out),
                TokenTree::Punct(p) => {
                    let sp = if p.spacing() == Spacing::Joint { "joint" } else { "alone" };
                    entry("punct", &p.as_char().to_string(), sp, p.span(), out)
                }
                TokenTree::Literal(l) => entry("literal", &l.to_string(), "", l.span(), out),
                TokenTree::Group(g) => {
                    let d = match g.delimiter() {
                        Delimiter::Parenthesis => "(",
                        Delimiter::Brace => "{",
                        Delimiter::Bracket => "[",
                        Delimiter::None => "",
                    };
                    entry("group", d, "", g.span_open(), out);
                    out.push_str(", \"tokens\": ");
                    stream(g.stream(), out);
                }
            }
            out.push('}');
        }
        out.push(']');
    }
}

#[proc_macro]
pub fn dump(input: TokenStream) -> TokenStream {
    write(input)
}

#[cfg(tokdump_span_lines)]
fn write(input: TokenStream) -> TokenStream {
    let mut out = String::new();
    dump::stream(input, &mut out);
    out.push('\n');
    match std::env::var("TOKDUMP_OUT") {
        Ok(path) => match std::fs::write(&path, out) {
            Ok(()) => TokenStream::new(),
            Err(e) => error(&format!("tokdump: cannot write {}: {}", path, e)),
        },
        Err(_) => error("tokdump: set TOKDUMP_OUT to the output file"),
    }
}

#[cfg(not(tokdump_span_lines))]
fn write(_input: TokenStream) -> TokenStream {
    error("tokdump: this compiler has no Span::line()/column()")
}

fn error(message: &str) -> TokenStream {
    format!("compile_error!({:?});", message).parse().unwrap()
}
