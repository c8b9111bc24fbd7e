#pragma once
// Screen readers and the shell: after each frame the tree built from the frame's
// records goes to the bridge with what changed; between frames what readers ask
// (press, focus, put text in) is done as the same clicks and edits a person makes.
#include "app/state.h"
#include "winchrome/chrome.h"

namespace zavrin {

// Connects to the desktop's accessibility bus when a registry listens there, with a
// note either way. Costs one quick look at the session bus when nobody listens.
void start_access(App& app);

// Tells readers the frame just drawn (nothing without a bridge).
void publish_access(App& app, const ViewFrame& frame);

// Answers readers and carries out what they asked. A press of a caption button
// comes back as the chrome action the loop carries out.
ChromeAction serve_access(App& app);

// What readers asked, done on the App: the default action as a click on the
// control, focus as a click into a field, text edits on the focused field's text.
ChromeAction run_access_request(App& app, const AccessRequest& request);

}  // namespace zavrin
