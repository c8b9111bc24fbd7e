#pragma once
// The program's entry after the C++ run time.
namespace zavrin {

// Start-up: the single running copy (or the hand-over to it), the App, the event
// loop. Returns only from a second start that handed its arguments over; a first
// copy ends the process itself with exit code 0.
int user_main(int argc, char** argv);

}  // namespace zavrin
