/*
 * Forwards to set_me_and_continue with the same App, adding nothing.
 */
#include "app/interim.h"

#include "app/pointer.h"

namespace zavrin {

void interim_set_me_and_continue(App& app) { set_me_and_continue(app); }

}  // namespace zavrin
