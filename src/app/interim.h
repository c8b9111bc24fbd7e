#pragma once
// Until the name field's Enter calls it by its own name.
#include "ui/state.h"

namespace zavrin {

void interim_set_me_and_continue(App& app);

}  // namespace zavrin
