// The other directions of the buffer codec, which only tests, fuzzers and
// benchmarks use: the input buffer as the shim writes it, and the answer read
// back. Compiled into the test twin's engine, never into the macro crate's.
#pragma once

#include <vector>

#include "bridge/buffer_codec.hpp"
#include "bridge/buffer_io.hpp"

namespace kelvo::bridge {

Bytes encode_input(const TokenStream& args, const TokenStream& item);
// `item` as the shim sends a function whose body the engine need not read: the
// contents of its last tree, a brace group, as one Unlisted token, so the
// closing brace's record (and span id) comes right after it. `item` itself
// when its last tree is no brace group.
TokenStream with_unlisted_body(const TokenStream& item);

// The answer's records as written, each token record and contents reference
// with the span the Span records give it (a Close its Open's), Span records left out.
Result<std::vector<OutputRecord>> read_output(ByteView buf);
// The answer's stream, references resolved against `input`.
Result<TokenStream> decode_output(ByteView buf, const Input& input);

}  // namespace kelvo::bridge
