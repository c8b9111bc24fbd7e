// Start-up lives in the app module; this file only hands over to it.
#include "app/startup.h"

int main(int argc, char** argv) { return zavrin::user_main(argc, argv); }
