#pragma once
// The pointer driven by the test itself through XTest, on an X connection of its
// own that stays open. A button pressed by one xdotool run is up again when that run
// ends (the server lets go of what a client held once its connection closes), so a
// drag that must wait on the window between its steps holds the button here.
#include <dlfcn.h>

namespace zavrin::test {

class HeldPointer {
 public:
  HeldPointer() {
    x11_ = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11_ || !xtst_) return;
    open_ = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<int (*)(void*)>(::dlsym(x11_, "XCloseDisplay"));
    sync_ = reinterpret_cast<int (*)(void*, int)>(::dlsym(x11_, "XSync"));
    root_ = reinterpret_cast<unsigned long (*)(void*)>(::dlsym(x11_, "XDefaultRootWindow"));
    translate_ = reinterpret_cast<int (*)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*)>(
        ::dlsym(x11_, "XTranslateCoordinates"));
    motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(::dlsym(xtst_, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(::dlsym(xtst_, "XTestFakeButtonEvent"));
    if (open_ && close_ && sync_ && root_ && translate_ && motion_ && button_) display_ = open_(nullptr);
  }
  ~HeldPointer() {
    if (display_) {
      if (held_) release();
      close_(display_);
    }
    if (xtst_) ::dlclose(xtst_);
    if (x11_) ::dlclose(x11_);
  }
  HeldPointer(const HeldPointer&) = delete;
  HeldPointer& operator=(const HeldPointer&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Screen coordinates; each step has reached the server when the call returns.
  void move(int x, int y) { send([&] { motion_(display_, -1, x, y, 0); }); }
  void press() {
    held_ = true;
    send([&] { button_(display_, 1, 1, 0); });
  }
  void release() {
    held_ = false;
    send([&] { button_(display_, 1, 0, 0); });
  }
  // Where the X window `window` is on the screen now, asked of the server (a window
  // manager may tell the window of a move only once the move has ended).
  bool window_origin(unsigned long window, int& x, int& y) {
    unsigned long child = 0;
    return display_ && translate_(display_, window, root_(display_), 0, 0, &x, &y, &child) != 0;
  }

 private:
  template <class F>
  void send(F&& request) {
    if (!display_) return;
    request();
    sync_(display_, 0);
  }

  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  bool held_ = false;
  void* (*open_)(const char*) = nullptr;
  int (*close_)(void*) = nullptr;
  int (*sync_)(void*, int) = nullptr;
  unsigned long (*root_)(void*) = nullptr;
  int (*translate_)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*) = nullptr;
  int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
  int (*button_)(void*, unsigned, int, unsigned long) = nullptr;
};

}  // namespace zavrin::test
