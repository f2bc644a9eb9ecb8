// The engine alone, from token streams lexed before timing starts.
//
// `instrument` reads its inputs, marked as the call's input as the bridge marks
// them (its answer refers to their unchanged trees); `Copy` times a copy of
// them, what handing them over by value would cost. `FloorIn` rebuilds the input token by token into a
// fresh stream, and `FloorInOut` the input and the output: the least a bridge
// that converts every token pays, the reference for the engine's ratio.
// `AbiCall` is the whole call the shim makes, with the input it sends (a body
// the engine will not read unlisted): the input buffer decoded, the engine,
// the answer encoded. Each benchmark reports `tokens/s`, counted over
// the input tokens. Built with KELVO_COUNT_COPIES (the `_copies` twin of this
// program), `Copies` reports the token copies per input token of one call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bridge/abi.h"
#include "bridge/buffer_codec.hpp"
#include "testing/buffer_codec_testing.hpp"
#include "platform/lex/input_ref.hpp"
#include "platform/lex/lexer.hpp"
#include "platform/syntax/parser.hpp"
#include "platform/lex/token.hpp"
#include "src/lib/instrument.hpp"

namespace kelvo {
namespace {

// One benchmark input in source form: two views into string literals, which live for the whole
// program, so a `Case` can be constexpr and passed by reference without owning anything. The text
// becomes tokens only in `inputs`, before any timing loop starts.
struct Case {
  // The attribute's arguments as a bare comma-separated list, without the attribute's name or
  // enclosing parentheses. May be empty, as in `kSmall`.
  std::string_view args;
  // Exactly one function, since `Copies` hands it to `parse_fn_item`. It has to lex but need not
  // parse: `kSyntaxError` relies on that difference.
  std::string_view item;
};

// No arguments and a single statement, so the fixed cost of a call weighs most here. With no
// argument tokens the span shift in `inputs` is 0. The raw strings use the delimiter `rust`, so
// quotes and parentheses in the text need no escapes and only `)rust"` ends the literal.
constexpr Case kSmall{"", R"rust(
fn tick() {
    COUNTER.fetch_add(1, Ordering::Relaxed);
}
)rust"};

// Combines a level, a skipped parameter, recorded fields, `err` and `ret` with a body that leaves
// only through `return` statements inside a `loop`, one of them nested in a match arm's block.
constexpr Case kMedium{R"rust(level = "debug", skip(conn), fields(user = %user.name, attempt = 1), err, ret)rust", R"rust(
pub fn load_profile(conn: &mut Connection, user: &User, retries: u32) -> Result<Profile, LoadError> {
    let mut attempt = 0;
    loop {
        match conn.query("SELECT id, name, bio FROM profiles WHERE id = ?", &[&user.id]) {
            Ok(rows) => {
                let row = rows.into_iter().next().ok_or(LoadError::Missing(user.id))?;
                return Ok(Profile {
                    id: row.get(0),
                    name: row.get(1),
                    bio: row.get::<_, Option<String>>(2).unwrap_or_default(),
                });
            }
            Err(e) if attempt < retries && e.is_transient() => {
                attempt += 1;
                std::thread::sleep(Duration::from_millis(10 << attempt));
            }
            Err(e) => return Err(LoadError::Db(e)),
        }
    }
}
)rust"};

// A real parsing function of a few hundred lines: matches, closures, macro calls, early returns.
// From the `syn` crate 1.0.107, src/ty.rs (MIT OR Apache-2.0).
constexpr Case kLarge{"skip(input)", R"rust(
pub(crate) fn ambig_ty(
    input: ParseStream,
    allow_plus: bool,
    allow_group_generic: bool,
) -> Result<Type> {
    let begin = input.fork();

    if input.peek(token::Group) {
        let mut group: TypeGroup = input.parse()?;
        if input.peek(Token![::]) && input.peek3(Ident::peek_any) {
            if let Type::Path(mut ty) = *group.elem {
                Path::parse_rest(input, &mut ty.path, false)?;
                return Ok(Type::Path(ty));
            } else {
                return Ok(Type::Path(TypePath {
                    qself: Some(QSelf {
                        lt_token: Token![<](group.group_token.span),
                        position: 0,
                        as_token: None,
                        gt_token: Token![>](group.group_token.span),
                        ty: group.elem,
                    }),
                    path: Path::parse_helper(input, false)?,
                }));
            }
        } else if input.peek(Token![<]) && allow_group_generic
            || input.peek(Token![::]) && input.peek3(Token![<])
        {
            if let Type::Path(mut ty) = *group.elem {
                let arguments = &mut ty.path.segments.last_mut().unwrap().arguments;
                if let PathArguments::None = arguments {
                    *arguments = PathArguments::AngleBracketed(input.parse()?);
                    Path::parse_rest(input, &mut ty.path, false)?;
                    return Ok(Type::Path(ty));
                } else {
                    group.elem = Box::new(Type::Path(ty));
                }
            }
        }
        return Ok(Type::Group(group));
    }

    let mut lifetimes = None::<BoundLifetimes>;
    let mut lookahead = input.lookahead1();
    if lookahead.peek(Token![for]) {
        lifetimes = input.parse()?;
        lookahead = input.lookahead1();
        if !lookahead.peek(Ident)
            && !lookahead.peek(Token![fn])
            && !lookahead.peek(Token![unsafe])
            && !lookahead.peek(Token![extern])
            && !lookahead.peek(Token![super])
            && !lookahead.peek(Token![self])
            && !lookahead.peek(Token![Self])
            && !lookahead.peek(Token![crate])
            || input.peek(Token![dyn])
        {
            return Err(lookahead.error());
        }
    }

    if lookahead.peek(token::Paren) {
        let content;
        let paren_token = parenthesized!(content in input);
        if content.is_empty() {
            return Ok(Type::Tuple(TypeTuple {
                paren_token,
                elems: Punctuated::new(),
            }));
        }
        if content.peek(Lifetime) {
            return Ok(Type::Paren(TypeParen {
                paren_token,
                elem: Box::new(Type::TraitObject(content.parse()?)),
            }));
        }
        if content.peek(Token![?]) {
            return Ok(Type::TraitObject(TypeTraitObject {
                dyn_token: None,
                bounds: {
                    let mut bounds = Punctuated::new();
                    bounds.push_value(TypeParamBound::Trait(TraitBound {
                        paren_token: Some(paren_token),
                        ..content.parse()?
                    }));
                    while let Some(plus) = input.parse()? {
                        bounds.push_punct(plus);
                        bounds.push_value(input.parse()?);
                    }
                    bounds
                },
            }));
        }
        let mut first: Type = content.parse()?;
        if content.peek(Token![,]) {
            return Ok(Type::Tuple(TypeTuple {
                paren_token,
                elems: {
                    let mut elems = Punctuated::new();
                    elems.push_value(first);
                    elems.push_punct(content.parse()?);
                    while !content.is_empty() {
                        elems.push_value(content.parse()?);
                        if content.is_empty() {
                            break;
                        }
                        elems.push_punct(content.parse()?);
                    }
                    elems
                },
            }));
        }
        if allow_plus && input.peek(Token![+]) {
            loop {
                let first = match first {
                    Type::Path(TypePath { qself: None, path }) => {
                        TypeParamBound::Trait(TraitBound {
                            paren_token: Some(paren_token),
                            modifier: TraitBoundModifier::None,
                            lifetimes: None,
                            path,
                        })
                    }
                    Type::TraitObject(TypeTraitObject {
                        dyn_token: None,
                        bounds,
                    }) => {
                        if bounds.len() > 1 || bounds.trailing_punct() {
                            first = Type::TraitObject(TypeTraitObject {
                                dyn_token: None,
                                bounds,
                            });
                            break;
                        }
                        match bounds.into_iter().next().unwrap() {
                            TypeParamBound::Trait(trait_bound) => {
                                TypeParamBound::Trait(TraitBound {
                                    paren_token: Some(paren_token),
                                    ..trait_bound
                                })
                            }
                            other @ TypeParamBound::Lifetime(_) => other,
                        }
                    }
                    _ => break,
                };
                return Ok(Type::TraitObject(TypeTraitObject {
                    dyn_token: None,
                    bounds: {
                        let mut bounds = Punctuated::new();
                        bounds.push_value(first);
                        while let Some(plus) = input.parse()? {
                            bounds.push_punct(plus);
                            bounds.push_value(input.parse()?);
                        }
                        bounds
                    },
                }));
            }
        }
        Ok(Type::Paren(TypeParen {
            paren_token,
            elem: Box::new(first),
        }))
    } else if lookahead.peek(Token![fn])
        || lookahead.peek(Token![unsafe])
        || lookahead.peek(Token![extern])
    {
        let allow_mut_self = true;
        if let Some(mut bare_fn) = parse_bare_fn(input, allow_mut_self)? {
            bare_fn.lifetimes = lifetimes;
            Ok(Type::BareFn(bare_fn))
        } else {
            Ok(Type::Verbatim(verbatim::between(begin, input)))
        }
    } else if lookahead.peek(Ident)
        || input.peek(Token![super])
        || input.peek(Token![self])
        || input.peek(Token![Self])
        || input.peek(Token![crate])
        || lookahead.peek(Token![::])
        || lookahead.peek(Token![<])
    {
        let dyn_token: Option<Token![dyn]> = input.parse()?;
        if let Some(dyn_token) = dyn_token {
            let dyn_span = dyn_token.span;
            let star_token: Option<Token![*]> = input.parse()?;
            let bounds = TypeTraitObject::parse_bounds(dyn_span, input, allow_plus)?;
            return Ok(if star_token.is_some() {
                Type::Verbatim(verbatim::between(begin, input))
            } else {
                Type::TraitObject(TypeTraitObject {
                    dyn_token: Some(dyn_token),
                    bounds,
                })
            });
        }

        let ty: TypePath = input.parse()?;
        if ty.qself.is_some() {
            return Ok(Type::Path(ty));
        }

        if input.peek(Token![!]) && !input.peek(Token![!=]) {
            let mut contains_arguments = false;
            for segment in &ty.path.segments {
                match segment.arguments {
                    PathArguments::None => {}
                    PathArguments::AngleBracketed(_) | PathArguments::Parenthesized(_) => {
                        contains_arguments = true;
                    }
                }
            }

            if !contains_arguments {
                let bang_token: Token![!] = input.parse()?;
                let (delimiter, tokens) = mac::parse_delimiter(input)?;
                return Ok(Type::Macro(TypeMacro {
                    mac: Macro {
                        path: ty.path,
                        bang_token,
                        delimiter,
                        tokens,
                    },
                }));
            }
        }

        if lifetimes.is_some() || allow_plus && input.peek(Token![+]) {
            let mut bounds = Punctuated::new();
            bounds.push_value(TypeParamBound::Trait(TraitBound {
                paren_token: None,
                modifier: TraitBoundModifier::None,
                lifetimes,
                path: ty.path,
            }));
            if allow_plus {
                while input.peek(Token![+]) {
                    bounds.push_punct(input.parse()?);
                    if !(input.peek(Ident::peek_any)
                        || input.peek(Token![::])
                        || input.peek(Token![?])
                        || input.peek(Lifetime)
                        || input.peek(token::Paren))
                    {
                        break;
                    }
                    bounds.push_value(input.parse()?);
                }
            }
            return Ok(Type::TraitObject(TypeTraitObject {
                dyn_token: None,
                bounds,
            }));
        }

        Ok(Type::Path(ty))
    } else if lookahead.peek(token::Bracket) {
        let content;
        let bracket_token = bracketed!(content in input);
        let elem: Type = content.parse()?;
        if content.peek(Token![;]) {
            Ok(Type::Array(TypeArray {
                bracket_token,
                elem: Box::new(elem),
                semi_token: content.parse()?,
                len: content.parse()?,
            }))
        } else {
            Ok(Type::Slice(TypeSlice {
                bracket_token,
                elem: Box::new(elem),
            }))
        }
    } else if lookahead.peek(Token![*]) {
        input.parse().map(Type::Ptr)
    } else if lookahead.peek(Token![&]) {
        input.parse().map(Type::Reference)
    } else if lookahead.peek(Token![!]) && !input.peek(Token![=]) {
        input.parse().map(Type::Never)
    } else if lookahead.peek(Token![impl]) {
        TypeImplTrait::parse(input, allow_plus).map(Type::ImplTrait)
    } else if lookahead.peek(Token![_]) {
        input.parse().map(Type::Infer)
    } else if lookahead.peek(Lifetime) {
        input.parse().map(Type::TraitObject)
    } else {
        Err(lookahead.error())
    }
}
)rust"};

constexpr Case kAsync{"skip(self), fields(key_len = key.len()), err", R"rust(
pub async fn fetch(&self, key: &str, timeout: Duration) -> Result<Vec<u8>, StoreError> {
    let shard = self.shards[self.shard_of(key)].clone();
    let conn = tokio::time::timeout(timeout, shard.connect()).await.map_err(|_| StoreError::Timeout)??;
    match conn.get(key).await? {
        Some(bytes) if !bytes.is_empty() => Ok(bytes),
        Some(_) | None => Err(StoreError::NotFound(key.to_owned())),
    }
}
)rust"};

// The function itself is not `async`: it returns a boxed future, and the awaits sit in the `async
// move` block passed to `Box::pin` as its last expression. The signature alone does not show this,
// so the case differs from `kAsync` in where the asynchronous body has to be found.
constexpr Case kAsyncWrapper{"skip(self, req), fields(path = %req.path())", R"rust(
fn call(&mut self, req: Request<Body>) -> Pin<Box<dyn Future<Output = Result<Response<Body>, Error>> + Send>> {
    let inner = self.inner.clone();
    Box::pin(async move {
        let started = Instant::now();
        let response = inner.lock().await.handle(req).await?;
        metrics::histogram!("request_ms", started.elapsed().as_millis() as f64);
        Ok(response)
    })
}
)rust"};

// The body does not parse (a dangling `+`): the precise read fails and the loose read takes over.
constexpr Case kSyntaxError{"level = \"trace\", ret", R"rust(
pub fn total(items: &[Item], discount: Option<u32>) -> u64 {
    let gross = items.iter().map(|i| i.price * i.quantity as u64).sum::<u64>() +;
    match discount {
        Some(pct) => gross - gross * pct as u64 / 100,
        None => gross,
    }
}
)rust"};

// Lexes a fixture or ends the whole program. The texts are constants of this file, so a failure
// means a broken fixture, and stopping at once keeps it from being reported as the speed of an
// empty or partial input. `SkipWithError` would need the benchmark state, which is not at hand
// here.
TokenStream lex_or_die(std::string_view text) {
  Result<TokenStream> r = lex_tokens(text);
  if (!r) {
    std::fprintf(stderr, "benchmark input does not lex: %s\n", r.error().message().c_str());
    std::abort();
  }
  // The cast to an rvalue lets the stream be moved out of the result instead of copied; `r` is not
  // used again.
  return std::move(r).value();
}

// The inputs as the compiler hands them over: every token its own span, none shared by the two.
struct Inputs {
  // Lexed from `Case::args`; these tokens keep the span ids the lexer gave them.
  TokenStream args;
  // Lexed from `Case::item`, with each span id moved up past those of `args`.
  TokenStream item;
  // The common yardstick: the rates and the per-token figures of `Copies` are all based on this
  // sum, so results of different benchmarks on one case can be compared directly. It is a double
  // because it is used in divisions and as a counter value.
  double tokens() const { return static_cast<double>(args.size() + item.size()); }
};

// Builds the streams for one case: lexes both texts separately, renumbers the item's spans so the
// two cannot collide, then marks both as the call's input. Each benchmark calls it once before its
// loop, so none of this is timed.
Inputs inputs(const Case& c) {
  Inputs in{lex_or_die(c.args), TokenStream()};
  // Two separate lexer runs can hand out the same span ids, so the item's are shifted by the
  // number of argument tokens. With 5 argument tokens, an item token with span 0 gets 5 and one
  // with span 7 gets 12. This keeps the two sets apart as long as the ids in `args` stay below
  // `args.size()`.
  const auto shift = static_cast<SpanId>(in.args.size());
  const TokenStream item = lex_or_die(c.item);
  // Taken by value: the source stream is const, and the span has to change before the token is
  // pushed into the new one.
  for (Token t : item.tokens()) {
    t.span += shift;
    in.item.push(t);
  }
  // Comes last, when both streams hold all their tokens with their final spans. A token pushed or
  // renumbered afterwards would not have been covered by this call.
  mark_call_input(in.args, in.item);
  return in;
}

// What converting every token costs at the least: one fresh token per token.
TokenStream rebuild(const TokenStream& ts) {
  TokenStream out;
  for (const Token& t : ts.tokens()) out.push(t);
  return out;
}

// Called after the timing loop by every benchmark here except `Copies`, which reports ratios
// instead of a rate.
void count_tokens(benchmark::State& state, const Inputs& in) {
  state.counters["tokens"] = in.tokens();
  // The value is the work of one iteration; the library multiplies it by the iteration count and
  // divides by the elapsed time. For 50 tokens and 1000 iterations in 1 ms that is 50 * 1000 /
  // 0.001 s, or 50 million tokens/s. Passing a total over all iterations would count them twice.
  state.counters["tokens/s"] = benchmark::Counter(in.tokens(), benchmark::Counter::kIsIterationInvariantRate);
}

// Times the engine call alone on streams that already exist. The answer is destroyed at the end of
// each iteration, so freeing it is part of the measured time.
void Instrument(benchmark::State& state, const Case& c) {
  const Inputs in = inputs(c);
  for (auto _ : state) {
    TokenStream out = instrument(in.args, in.item);
    // Makes the result count as used, so the optimizer cannot drop the work that produced it. The
    // other loops do this for the same reason.
    benchmark::DoNotOptimize(out);
  }
  count_tokens(state, in);
  // One more call outside the loop, made only to learn the size, so it does not affect the timing.
  // This is the size of the answer as the engine returns it, before `resolve_refs` expands its
  // references, so it can differ from the token count `FloorInOut` rebuilds.
  state.counters["out_tokens"] = static_cast<double>(instrument(in.args, in.item).size());
}

void Copy(benchmark::State& state, const Case& c) {
  const Inputs in = inputs(c);
  for (auto _ : state) {
    // `in` is const, so both lines are real copies and cannot turn into moves. Their destruction
    // at the end of the iteration is timed as well.
    TokenStream args = in.args;
    TokenStream item = in.item;
    benchmark::DoNotOptimize(args);
    benchmark::DoNotOptimize(item);
  }
  count_tokens(state, in);
}

// Same shape as `Copy`, but each stream is built by one `push` per token, so the gap between the
// two is the price of going token by token.
void FloorIn(benchmark::State& state, const Case& c) {
  const Inputs in = inputs(c);
  for (auto _ : state) {
    TokenStream args = rebuild(in.args);
    TokenStream item = rebuild(in.item);
    benchmark::DoNotOptimize(args);
    benchmark::DoNotOptimize(item);
  }
  count_tokens(state, in);
}

void FloorInOut(benchmark::State& state, const Case& c) {
  const Inputs in = inputs(c);
  // The engine's answer may refer to trees of the input instead of listing their tokens.
  // Rebuilding it as it stands would make the floor too low, so the references are first expanded
  // against the same `args` and `item` the engine was given.
  Result<TokenStream> resolved = resolve_refs(instrument(in.args, in.item), in.args, in.item);
  // Leaves before the timing loop, so the case is reported as an error and not with a meaningless
  // time.
  if (!resolved) return state.SkipWithError("the answer does not resolve");
  const TokenStream expanded = std::move(resolved).value();  // every token, as such a bridge sees it
  for (auto _ : state) {
    TokenStream args = rebuild(in.args);
    TokenStream item = rebuild(in.item);
    // Only the copying of the finished output is timed; the engine ran once, before the loop.
    // Dividing the time of `Instrument` by the time of this benchmark gives the engine's ratio.
    TokenStream out = rebuild(expanded);
    benchmark::DoNotOptimize(args);
    benchmark::DoNotOptimize(item);
    benchmark::DoNotOptimize(out);
  }
  count_tokens(state, in);
}

// Encoding the input happens once before the loop, and the answer's bytes are not decoded, so the
// shim's own share of the work is left out of the time.
void AbiCall(benchmark::State& state, const Case& c) {
  const Inputs in = inputs(c);
  const bridge::Bytes buf = bridge::encode_input(in.args, bridge::as_the_shim_sends(in.item));
  std::size_t answer = 0;
  // Captures nothing, so it can convert to the plain function pointer a C interface takes; the
  // address of `answer` travels through `ctx` instead. It keeps the length and ignores the bytes,
  // which adds next to nothing to the measured call.
  auto sink = [](void* ctx, const std::uint8_t*, std::size_t len) { *static_cast<std::size_t*>(ctx) = len; };
  for (auto _ : state) {
    kelvo_instrument_expand(buf.data(), buf.size(), sink, &answer);
    benchmark::DoNotOptimize(answer);
  }
  // Counts the tokens of the full item, not of the reduced form that was encoded, so the rate
  // stands on the same base as that of `Instrument`.
  count_tokens(state, in);
}

#ifdef KELVO_COUNT_COPIES
// Token copies per input token, by stage of one call: decoding the buffer
// (every copy), then copies of the input's tokens in the parse of the item
// alone and in the engine's whole call (the hand-off, the parse again,
// printing and splicing the output).
void Copies(benchmark::State& state, const Case& c) {
  const Inputs in = inputs(c);
  // Encodes the item as it is, without `as_the_shim_sends`, so the body's tokens are listed in the
  // buffer. The figures therefore describe a fully listed input, unlike the buffer `AbiCall`
  // sends.
  const bridge::Bytes buf = bridge::encode_input(in.args, in.item);
  // Assigned, not added to, in each iteration: what is reported comes from the last one and does
  // not grow with the iteration count.
  double decode = 0, parse = 0, call = 0;
  for (auto _ : state) {
    // The counters are running totals, so each stage takes a reading before and subtracts it
    // after. Work placed between two such readings would be charged to that stage.
    const std::size_t before_decode = InputTokenCopies::all();
    Result<bridge::Input> input = bridge::decode_input(buf);
    decode = static_cast<double>(InputTokenCopies::all() - before_decode);
    // From here on the narrower count is used. Tokens the engine creates itself are not copies of
    // the input and would blur the figure; decoding needs `all()` because it is what produces the
    // input's tokens.
    const std::size_t before_parse = InputTokenCopies::of_input();
    {
      // The tree lives in its own block, so it is gone before the engine's call is measured.
      Result<syntax::SyntaxTree> tree = syntax::parse_fn_item(input->item);
      benchmark::DoNotOptimize(tree);
    }
    parse = static_cast<double>(InputTokenCopies::of_input() - before_parse);
    const std::size_t before_call = InputTokenCopies::of_input();
    // The engine parses the item again by itself, so `call` already contains a parse. Adding
    // `parse` to it would count that stage twice.
    TokenStream out = instrument(input->args, input->item);
    benchmark::DoNotOptimize(out);
    call = static_cast<double>(InputTokenCopies::of_input() - before_call);
  }
  // All three are averages over the input tokens of both streams: 300 copies for 200 tokens give
  // 1.5, and 0 means the stage copied none.
  state.counters["decode"] = decode / in.tokens();
  state.counters["parse"] = parse / in.tokens();
  state.counters["call"] = call / in.tokens();
}
#endif

// Registers one benchmark function for every case, under names such as `Instrument/small`. A case
// added here reaches all the benchmarks at once. The last line has no semicolon because each use
// supplies it.
#define KELVO_CASES(BM)                            \
  BENCHMARK_CAPTURE(BM, small, kSmall);             \
  BENCHMARK_CAPTURE(BM, medium, kMedium);           \
  BENCHMARK_CAPTURE(BM, large, kLarge);             \
  BENCHMARK_CAPTURE(BM, async_fn, kAsync);          \
  BENCHMARK_CAPTURE(BM, async_wrapper, kAsyncWrapper); \
  BENCHMARK_CAPTURE(BM, syntax_error, kSyntaxError)

// Registration order is also the order in which the benchmarks run and are printed, so all cases
// of the engine come first, followed by the references to compare them with.
KELVO_CASES(Instrument);
KELVO_CASES(Copy);
KELVO_CASES(FloorIn);
KELVO_CASES(FloorInOut);
KELVO_CASES(AbiCall);
#ifdef KELVO_COUNT_COPIES
// Needs the same condition as the definition of `Copies`, since without the macro that function
// does not exist.
KELVO_CASES(Copies);
#endif

}  // namespace
}  // namespace kelvo
