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

/* For tests of the bridge: answers with the item stream, in one of these modes. */
enum {
  KELVO_ECHO_TOKENS = 0,     /* every token its own record: the shim rebuilds every group */
  KELVO_ECHO_TREES = 1,      /* unchanged, with references to the compiler's own trees */
  KELVO_ECHO_NEW_GROUPS = 2, /* each top-level group made anew at the call site, around its contents */
  KELVO_ECHO_CALL_SITE = 3,  /* every token moved to the call site, sent as the engine's answers are */
  KELVO_ECHO_CALL_SITE_TOKENS = 4, /* every token moved to the call site, each its own record */
};
void kelvo_bridge_echo(const uint8_t* in, size_t len, int mode, kelvo_sink sink, void* ctx);

#ifdef __cplusplus
}
#endif
