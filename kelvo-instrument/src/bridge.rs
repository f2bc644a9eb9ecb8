//! The shim's half of the bridge between the compiler's token streams and the
//! engine's flat buffer (the format is described in engine/bridge/buffer_format.hpp).
//!
//! Input: the argument and item streams, flattened; the token at index i (over
//! both streams) has span id i+1, and `Kept` entry i holds what the compiler
//! gave for it, so the answer's span ids and tree references resolve here.
//! A function body the engine will not read may go as one Unlisted record
//! inside its braces instead of token by token.
//! Output: rebuilt with groups on a stack, each token at the span the last
//! Span record named; a tree reference hands back the compiler's own token
//! trees, a contents reference puts the compiler's own stream of a group in a
//! new group, and a text is parsed by the compiler in one call into trees at
//! the call site. A malformed answer becomes a compile error.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::fmt;
use std::os::raw::c_void;

/// Where the engine hands its answer.
pub type Sink = extern "C" fn(ctx: *mut c_void, out: *const u8, len: usize);
/// One engine entry point: the input buffer in, the answer to the sink.
pub type Engine = unsafe extern "C" fn(input: *const u8, len: usize, sink: Sink, ctx: *mut c_void);

// The wire format's magic, version, tags and delimiter codes, the punctuation
// characters, the keywords without a raw form, what marks a body the engine
// reads and the internal error's wording: written by the build script from the
// engine's tables.
include!(concat!(env!("OUT_DIR"), "/bridge_vocabulary.rs"));

/// Which function bodies go to the engine as one Unlisted record: `unread_body`
/// for `#[instrument]`'s engine.
pub type UnlistedIf = fn(&Group) -> bool;

/// Runs `engine` on one invocation and returns its answer as tokens.
pub fn call(
    engine: Engine,
    args: TokenStream,
    item: TokenStream,
    unlisted: UnlistedIf,
) -> TokenStream {
    let input = Input::new(args, item, unlisted);
    let answer = input.run(engine);
    input.tokens_from(&answer)
}

extern "C" fn collect(ctx: *mut c_void, out: *const u8, len: usize) {
    if ctx.is_null() || out.is_null() || len == 0 {
        return;
    }
    // SAFETY: `ctx` is the `Vec<u8>` that `Input::run` passed, and the engine
    // guarantees `out` holds `len` bytes until this function returns.
    unsafe {
        let answer = &mut *(ctx as *mut Vec<u8>);
        answer.extend_from_slice(std::slice::from_raw_parts(out, len));
    }
}

/// What the compiler gave for one input token: the tree that starts there and
/// the index of the token after it; for the end of a group, its closing
/// delimiter's span; for unlisted contents, their group's span (the group is
/// the entry before).
enum Kept {
    Tree(TokenTree, usize),
    Close(Span),
    Unlisted(Span),
}

impl Kept {
    fn span(&self) -> Span {
        match self {
            Kept::Tree(tree, _) => tree.span(),
            Kept::Close(span) | Kept::Unlisted(span) => *span,
        }
    }
}

/// One invocation's input: its buffer, and what the compiler gave for each token.
pub struct Input {
    buf: Vec<u8>,
    kept: Vec<Kept>,
}

impl Input {
    pub fn new(args: TokenStream, item: TokenStream, unlisted: UnlistedIf) -> Input {
        let mut input = Input {
            buf: Vec::with_capacity(4096),
            // Room for most items' tokens, so the table seldom grows.
            kept: Vec::with_capacity(512),
        };
        input.buf.extend_from_slice(INPUT_MAGIC);
        input.buf.push(VERSION);
        input.buf.extend_from_slice(&[0; 4]); // the argument record count, known once they are in
        input.add(args.into_iter());
        let args_count = input.kept.len() as u32;
        input.buf[5..9].copy_from_slice(&args_count.to_le_bytes());
        // A function's body is its last tree.
        let mut trees: Vec<TokenTree> = item.into_iter().collect();
        let body = match trees.last() {
            Some(TokenTree::Group(group)) if unlisted(group) => trees.pop(),
            _ => None,
        };
        input.add(trees.into_iter());
        if let Some(TokenTree::Group(group)) = body {
            input.add_unlisted(group);
        }
        input
    }

    /// The engine's answer to this input.
    pub fn run(&self, engine: Engine) -> Vec<u8> {
        let mut answer: Vec<u8> = Vec::new();
        // SAFETY: the buffer outlives the call, and `collect` gets `answer`
        // back as its context, which it only appends to while the call lasts.
        unsafe {
            engine(
                self.buf.as_ptr(),
                self.buf.len(),
                collect,
                &mut answer as *mut Vec<u8> as *mut c_void,
            );
        }
        answer
    }

    /// The tokens an answer stands for, or a compile error if it is malformed.
    pub fn tokens_from(&self, answer: &[u8]) -> TokenStream {
        match decode(answer, &self.kept) {
            Ok(tokens) => tokens,
            Err(message) => internal_error(&message),
        }
    }

    // Writes a token's text, length first, straight into the buffer: no string
    // is made for it. Returns where the text starts.
    fn text(&mut self, token: &dyn fmt::Display) -> usize {
        // Four pushes cost less than extending by a slice in a dev build
        // (bench/README.md).
        self.buf.push(0);
        self.buf.push(0);
        self.buf.push(0);
        self.buf.push(0);
        let start = self.buf.len();
        // Writing to a vector cannot fail.
        let _ = fmt::write(&mut TextOut(&mut self.buf), format_args!("{}", token));
        self.set_len(start);
        start
    }

    fn set_len(&mut self, start: usize) {
        let len = (self.buf.len() - start) as u32;
        self.buf[start - 4..start].copy_from_slice(&len.to_le_bytes());
    }

    // A brace group whose contents go as one Unlisted record.
    fn add_unlisted(&mut self, group: Group) {
        let open = self.kept.len();
        let (span, close) = (group.span(), group.span_close());
        self.buf.push(TAG_OPEN);
        self.buf.push(delimiter_code(Delimiter::Brace));
        self.buf.push(TAG_UNLISTED);
        self.buf.push(TAG_CLOSE);
        self.kept
            .push(Kept::Tree(TokenTree::Group(group), open + 3));
        self.kept.push(Kept::Unlisted(span));
        self.kept.push(Kept::Close(close));
    }

    // Flattens the trees, groups with an explicit stack, so nesting depth costs no recursion.
    fn add(&mut self, trees: impl Iterator<Item = TokenTree>) {
        // Each open group's iterator, closing span and entry in `kept`, innermost last.
        let mut stack: Vec<(proc_macro::token_stream::IntoIter, Span, usize)> = Vec::new();
        for top in trees {
            let mut next_tree = Some(top);
            while let Some(tree) = next_tree.take() {
                self.add_token(tree, &mut stack);
                // The next tree of the innermost open group, closing those that are done.
                while let Some((iter, close, open)) = stack.last_mut() {
                    if let Some(tree) = iter.next() {
                        next_tree = Some(tree);
                        break;
                    }
                    let (close, open) = (*close, *open);
                    stack.pop();
                    self.buf.push(TAG_CLOSE);
                    self.kept.push(Kept::Close(close));
                    let after = self.kept.len();
                    if let Kept::Tree(_, next) = &mut self.kept[open] {
                        *next = after;
                    }
                }
            }
        }
    }

    // One token's record and entry; a group's Open, with the group pushed on `stack`.
    fn add_token(
        &mut self,
        tree: TokenTree,
        stack: &mut Vec<(proc_macro::token_stream::IntoIter, Span, usize)>,
    ) {
        match &tree {
            TokenTree::Group(group) => {
                self.buf.push(TAG_OPEN);
                self.buf.push(delimiter_code(group.delimiter()));
                stack.push((
                    group.stream().into_iter(),
                    group.span_close(),
                    self.kept.len(),
                ));
            }
            TokenTree::Ident(ident) => {
                self.buf.push(TAG_IDENT);
                self.buf.push(0);
                let start = self.text(ident);
                let b = &self.buf;
                if b.len() - start > 2 && b[start..].starts_with(b"r#") {
                    self.buf[start - 5] = 1;
                    self.buf.drain(start..start + 2);
                    self.set_len(start);
                }
            }
            TokenTree::Punct(punct) => {
                self.buf.push(TAG_PUNCT);
                let c = punct.as_char() as u32;
                self.buf.push(if c < 0x80 { c as u8 } else { 0 });
                self.buf
                    .push(matches!(punct.spacing(), Spacing::Joint) as u8);
            }
            TokenTree::Literal(literal) => {
                self.buf.push(TAG_LITERAL);
                self.text(literal);
            }
        }
        let next = self.kept.len() + 1; // a group's is set at its close
        self.kept.push(Kept::Tree(tree, next));
    }
}

// Where a token's Display writes its text: straight into the input buffer,
// without the io::Write adapter and its error plumbing that `write!` on a
// vector goes through, unoptimised, in a dev build.
struct TextOut<'a>(&'a mut Vec<u8>);

impl fmt::Write for TextOut<'_> {
    fn write_str(&mut self, s: &str) -> fmt::Result {
        self.0.extend_from_slice(s.as_bytes());
        Ok(())
    }
}

// The shim is built unoptimised in users' dev builds, where every call and
// `?` costs: the reader indexes its buffer directly and answers `None` past
// the end, which `end` turns into the one error it can be.
struct Reader<'a> {
    buf: &'a [u8],
    pos: usize,
}

fn end() -> String {
    "unexpected end".to_string()
}

impl<'a> Reader<'a> {
    // Inlined even unoptimised, where a call per field read costs more than the read.
    #[inline(always)]
    fn u8(&mut self) -> Option<u8> {
        if self.pos >= self.buf.len() {
            return None;
        }
        self.pos += 1;
        Some(self.buf[self.pos - 1])
    }

    #[inline(always)]
    fn u32(&mut self) -> Option<u32> {
        let p = self.pos;
        if self.buf.len() - p < 4 {
            return None;
        }
        self.pos = p + 4;
        let b = self.buf;
        Some(
            b[p] as u32
                | (b[p + 1] as u32) << 8
                | (b[p + 2] as u32) << 16
                | (b[p + 3] as u32) << 24,
        )
    }

    #[inline(always)]
    fn text(&mut self) -> Result<&'a str, String> {
        let len = match self.u32() {
            Some(len) => len as usize,
            None => return Err(end()),
        };
        if self.buf.len() - self.pos < len {
            return Err(end());
        }
        let bytes = &self.buf[self.pos..self.pos + len];
        self.pos += len;
        match std::str::from_utf8(bytes) {
            Ok(text) => Ok(text),
            Err(_) => Err("text is not UTF-8".to_string()),
        }
    }

    fn span(&mut self, kept: &[Kept]) -> Result<Span, String> {
        let id = match self.u32() {
            Some(id) => id as usize,
            None => return Err(end()),
        };
        if id == 0 {
            return Ok(Span::call_site());
        }
        if id > kept.len() {
            return Err(format!("span id {} out of range", id));
        }
        Ok(kept[id - 1].span())
    }
}

/// A group being rebuilt: its delimiter and span, and where its trees and its
/// streams not yet joined start in the lists that all open groups share.
struct Frame {
    delimiter: Delimiter,
    span: Span,
    start: usize,
    parts: usize,
}

/// The trees and streams of the open groups, each group's at the end of both.
struct Pieces {
    trees: Vec<TokenTree>,
    streams: Vec<TokenStream>,
}

impl Pieces {
    fn frame(&self, delimiter: Delimiter, span: Span) -> Frame {
        Frame {
            delimiter,
            span,
            start: self.trees.len(),
            parts: self.streams.len(),
        }
    }

    // The trees gathered since the group's last stream become a stream: one
    // compiler call.
    fn flush(&mut self, frame: &Frame) {
        if self.trees.len() > frame.start {
            let run = self.trees.drain(frame.start..).collect();
            self.streams.push(run);
        }
    }

    fn push_stream(&mut self, frame: &Frame, stream: TokenStream) {
        self.flush(frame);
        self.streams.push(stream);
    }

    // The group's streams joined in one call (none when it has only one).
    fn finish(&mut self, frame: &Frame) -> TokenStream {
        self.flush(frame);
        if self.streams.len() == frame.parts + 1 {
            return self.streams.pop().unwrap_or_default();
        }
        self.streams.drain(frame.parts..).collect()
    }
}

fn decode(buf: &[u8], kept: &[Kept]) -> Result<TokenStream, String> {
    if buf.is_empty() {
        return Err("the engine gave no answer".to_string());
    }
    if buf.len() < 5 || &buf[..4] != OUTPUT_MAGIC || buf[4] != VERSION {
        return Err("malformed answer: wrong header".to_string());
    }
    let mut r = Reader { buf, pos: 5 };
    decode_records(&mut r, kept).map_err(|e| format!("malformed answer: {} at byte {}", e, r.pos))
}

// Groups are rebuilt on a stack; the trees and streams of all open groups
// share two lists, each group's at their end, so no group allocates its own.
fn decode_records(r: &mut Reader, kept: &[Kept]) -> Result<TokenStream, String> {
    // Room for an answer's usual nesting and streams, so that neither list grows.
    let mut pieces = Pieces {
        trees: Vec::with_capacity(r.buf.len() / 8),
        streams: Vec::with_capacity(32),
    };
    let mut stack: Vec<Frame> = Vec::with_capacity(32);
    let top = pieces.frame(Delimiter::None, Span::call_site());
    let mut span = Span::call_site(); // what the last Span record set
    while let Some(tag) = r.u8() {
        let tree = match tag {
            TAG_IDENT => {
                let raw = match r.u8() {
                    Some(0) => false,
                    Some(1) => true,
                    Some(_) => return Err("bad raw flag".to_string()),
                    None => return Err(end()),
                };
                let text = r.text()?;
                TokenTree::Ident(make_ident(text, raw, span)?)
            }
            TAG_PUNCT => {
                let (c, spacing) = match (r.u8(), r.u8()) {
                    (Some(c), Some(0)) => (c, Spacing::Alone),
                    (Some(c), Some(1)) => (c, Spacing::Joint),
                    (Some(_), Some(_)) => return Err("bad spacing".to_string()),
                    _ => return Err(end()),
                };
                if !is_punct_char(c) {
                    return Err(format!(
                        "`{}` is not punctuation",
                        (c as char).escape_default()
                    ));
                }
                let mut punct = Punct::new(c as char, spacing);
                punct.set_span(span);
                TokenTree::Punct(punct)
            }
            TAG_LITERAL => {
                let text = r.text()?;
                let mut literal = text
                    .parse::<Literal>()
                    .map_err(|_| format!("`{}` is not a literal", text))?;
                literal.set_span(span);
                TokenTree::Literal(literal)
            }
            TAG_OPEN => {
                let delimiter = read_delimiter(r)?;
                let frame = pieces.frame(delimiter, span);
                stack.push(frame);
                continue;
            }
            TAG_TEXT => {
                // A call per text: the compiler's cost is its lexing, per token,
                // and all texts joined in one call, each in parentheses, came to
                // more, as each group's stream then costs two calls to take out.
                let text = r.text()?;
                let stream = text
                    .parse::<TokenStream>()
                    .map_err(|_| format!("`{}` is not tokens", text))?;
                pieces.push_stream(stack.last().unwrap_or(&top), stream);
                continue;
            }
            TAG_CONTENTS_REF => {
                let delimiter = read_delimiter(r)?;
                let index = r.u32().ok_or_else(end)? as usize;
                let stream = match kept.get(index) {
                    Some(Kept::Tree(TokenTree::Group(group), _)) => group.stream(),
                    _ => return Err(format!("bad contents reference {}", index)),
                };
                let mut group = Group::new(delimiter, stream);
                group.set_span(span);
                TokenTree::Group(group)
            }
            TAG_CLOSE => {
                let frame = stack.pop().ok_or("close without open")?;
                let (delimiter, span) = (frame.delimiter, frame.span);
                let mut group = Group::new(delimiter, pieces.finish(&frame));
                group.set_span(span);
                TokenTree::Group(group)
            }
            TAG_TREE_REF => {
                let mut index = r.u32().ok_or_else(end)? as usize;
                let count = r.u32().ok_or_else(end)?;
                if count == 0 {
                    return Err("empty tree reference".to_string());
                }
                // Each step moves past a tree, so a count too large ends in an error.
                for _ in 0..count {
                    match kept.get(index) {
                        Some(Kept::Tree(tree, next)) => {
                            pieces.trees.push(tree.clone());
                            index = *next;
                        }
                        // The last tree of its group: a count past it meets the Close.
                        Some(Kept::Unlisted(_)) => match &kept[index - 1] {
                            Kept::Tree(TokenTree::Group(group), _) => {
                                pieces.push_stream(stack.last().unwrap_or(&top), group.stream());
                                index += 1;
                            }
                            _ => return Err(format!("bad tree reference {}", index)),
                        },
                        _ => return Err(format!("bad tree reference {}", index)),
                    }
                }
                continue;
            }
            TAG_SPAN => {
                span = r.span(kept)?;
                continue;
            }
            tag => return Err(format!("unknown record tag {}", tag)),
        };
        pieces.trees.push(tree);
    }
    if !stack.is_empty() {
        return Err("group not closed".to_string());
    }
    Ok(pieces.finish(&top))
}

// Whether the engine will not read this function body, which it then takes
// unlisted. It reads a body only to find a future the function builds by hand
// (an `async` block or function in it) and inner attributes; the compiler's
// printing of the body costs less than its listing, and a body that holds one
// of the words or starts with one of the characters that mark those (an
// attribute, a doc comment) goes listed.
pub fn unread_body(body: &Group) -> bool {
    if body.delimiter() != Delimiter::Brace {
        return false;
    }
    let text = body.stream().to_string();
    let first = text
        .bytes()
        .find(|b| !matches!(b, b' ' | b'\n' | b'\t' | b'\r'));
    // An empty body costs nothing to list.
    first.map_or(false, |b| !marks_read_body(b))
        && !READ_BODY_WORDS.iter().any(|w| text.contains(w))
}

fn read_delimiter(r: &mut Reader) -> Result<Delimiter, String> {
    let code = r.u8().ok_or_else(end)?;
    delimiter_of(code).ok_or_else(|| "bad delimiter".to_string())
}

// Whether each byte is one of the characters `Punct::new` takes (it panics on
// any other): a check in one step, where a loop over them costs hundreds of
// instructions a call in a dev build.
static IS_PUNCT: [bool; 256] = punct_table();

const fn punct_table() -> [bool; 256] {
    let mut table = [false; 256];
    let mut i = 0;
    while i < PUNCT_CHARS.len() {
        table[PUNCT_CHARS[i] as usize] = true;
        i += 1;
    }
    table
}

fn is_punct_char(c: u8) -> bool {
    IS_PUNCT[c as usize]
}

// What each byte can be in an identifier: a start (a letter or `_`), only a
// later byte (a digit), neither, or part of non-ASCII text.
const IDENT_START: u8 = 1;
const IDENT_LATER: u8 = 2;
const IDENT_NONE: u8 = 4;
const NOT_ASCII: u8 = 8;
static IDENT_BYTE: [u8; 256] = ident_byte_table();

const fn ident_byte_table() -> [u8; 256] {
    let mut table = [IDENT_NONE; 256];
    let mut c = 0;
    while c < 256 {
        let b = c as u8;
        if b >= 0x80 {
            table[c] = NOT_ASCII;
        } else if (b'a' <= b && b <= b'z') || (b'A' <= b && b <= b'Z') || b == b'_' {
            table[c] = IDENT_START;
        } else if b'0' <= b && b <= b'9' {
            table[c] = IDENT_LATER;
        }
        c += 1;
    }
    table
}

// For ASCII `text`, whether it is an identifier (a letter or `_`, then
// letters, digits and `_`); `None` for other text. A table lookup per byte,
// the classes of the bytes after the first or'ed together, as the byte
// methods of `u8` and `str` are calls in a dev build.
#[inline(always)]
fn ascii_ident(text: &[u8]) -> Option<bool> {
    if text.is_empty() {
        return Some(false);
    }
    let first = IDENT_BYTE[text[0] as usize];
    let mut rest = 0;
    let mut i = 1;
    while i < text.len() {
        rest |= IDENT_BYTE[text[i] as usize];
        i += 1;
    }
    if (first | rest) & NOT_ASCII != 0 {
        return None;
    }
    Some(first == IDENT_START && rest & IDENT_NONE == 0)
}

// `Ident::new` panics on text that is not an identifier, so ASCII text is
// checked here, and other text goes through the compiler's lexer, which
// answers with an error instead.
fn make_ident(text: &str, raw: bool, span: Span) -> Result<Ident, String> {
    let not_ident = || {
        format!(
            "`{}{}` is not an identifier",
            if raw { "r#" } else { "" },
            text
        )
    };
    if let Some(plain) = ascii_ident(text.as_bytes()) {
        let never_raw = raw && has_no_raw_form(text);
        if !plain || never_raw {
            return Err(not_ident());
        }
        return Ok(if raw {
            Ident::new_raw(text, span)
        } else {
            Ident::new(text, span)
        });
    }
    let source = if raw {
        format!("r#{}", text)
    } else {
        text.to_string()
    };
    let stream = source.parse::<TokenStream>().map_err(|_| not_ident())?;
    let mut trees = stream.into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut ident)), None) if ident.to_string() == source => {
            ident.set_span(span);
            Ok(ident)
        }
        _ => Err(not_ident()),
    }
}

// `::core::compile_error! { "..." }` at the call site, worded as the engine's internal errors.
fn internal_error(message: &str) -> TokenStream {
    let span = Span::call_site();
    let text = Literal::string(&format!("{}{}", INTERNAL_ERROR_PREFIX, message));
    let trees: Vec<TokenTree> = vec![
        Punct::new(':', Spacing::Joint).into(),
        Punct::new(':', Spacing::Alone).into(),
        Ident::new("core", span).into(),
        Punct::new(':', Spacing::Joint).into(),
        Punct::new(':', Spacing::Alone).into(),
        Ident::new("compile_error", span).into(),
        Punct::new('!', Spacing::Alone).into(),
        Group::new(Delimiter::Brace, TokenTree::from(text).into()).into(),
    ];
    trees.into_iter().collect()
}
