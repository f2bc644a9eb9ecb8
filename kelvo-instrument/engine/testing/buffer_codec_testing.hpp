// The other directions of the buffer codec, which only tests, fuzzers and
// benchmarks use: the input buffer as the shim writes it, and the answer read
// back. Compiled into the test twin's engine, never into the macro crate's.
#pragma once

#include <vector>

#include "bridge/buffer_codec.hpp"
#include "bridge/buffer_io.hpp"

namespace kelvo::bridge {

Bytes encode_input(const TokenStream& args, const TokenStream& item);
// `item` as the shim sends it: when its last tree is a brace group (a
// function's body) that the engine will not read, one that holds tokens but
// none of the marks of a read body (buffer_format.def), the group's contents
// as one Unlisted token, so the closing brace's record (and span id) comes
// right after it. Otherwise `item` itself.
TokenStream as_the_shim_sends(const TokenStream& item);

// The answer's records as written, each token record and contents reference
// with the span the Span records give it (a Close its Open's), Span records left out.
Result<std::vector<OutputRecord>> read_output(ByteView buf);
// The answer's stream, references resolved against `input`.
Result<TokenStream> decode_output(ByteView buf, const Input& input);

}  // namespace kelvo::bridge
