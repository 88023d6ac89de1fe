/*
 * Creates a libgsm state with WAV49 packing switched on; a failed gsm_create yields an empty
 * State, which the coders check before use.
 */
#include "audio/formats/GsmState.h"

#include <gsm.h>

namespace gsm_wav {

State make_state() {
  State state(gsm_create(), [](gsm_state* s) {
    if (s) gsm_destroy(s);
  });
  int one = 1;
  if (state) gsm_option(state.get(), GSM_OPT_WAV49, &one);
  return state;
}

}  // namespace gsm_wav
