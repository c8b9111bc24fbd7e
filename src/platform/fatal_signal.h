#pragma once
// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): a last "fatal" line and
// the run record marked, written with async-signal-safe calls only, then the
// signal goes on to the handler that was there before.
#include <string>

namespace zavrin {

// Called on the main thread (its lines name the thread "main").
void install_fatal_signal_handlers(const std::string& log_path, const std::string& record_path);

// Set once the fatal-error hook has recorded a failure, so the abort that follows
// it is not recorded a second time.
void mark_fatal_recorded();

// Inserts "fatal":true into a compact JSON object text (in place of nothing when it
// already has a "fatal" key). Writes at most `cap` bytes to out; returns the length,
// 0 when the text is not an object or does not fit. Async-signal-safe.
unsigned long mark_record_text(const char* in, unsigned long n, char* out, unsigned long cap);

}  // namespace zavrin
