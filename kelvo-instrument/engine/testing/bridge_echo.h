/* For tests of the bridge, and compiled only into them: an entry beside
 * `kelvo_instrument_expand` (bridge/abi.h) that answers with the item stream,
 * in one of these modes. */
#pragma once

#include "bridge/abi.h"

#ifdef __cplusplus
extern "C" {
#endif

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
