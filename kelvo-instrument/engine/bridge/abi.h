/* The C interface the Rust shim calls: one call per macro invocation. The
 * input is a token buffer (buffer_format.hpp); the answer is handed to `sink`
 * exactly once, and the caller copies it before `sink` returns. Nothing is
 * thrown across: every internal fault, a malformed input buffer included,
 * answers with compile-error tokens. An empty answer means the engine could
 * not even say that (it ran out of memory while reporting). */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*kelvo_sink)(void* ctx, const uint8_t* out, size_t len);

/* `#[instrument]`: the argument and item streams in, the replacement out. */
void kelvo_instrument_expand(const uint8_t* in, size_t len, kelvo_sink sink, void* ctx);

#ifdef __cplusplus
}
#endif
