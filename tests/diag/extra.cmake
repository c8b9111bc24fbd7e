# The platform library's dialog fallback uses SDL, which the platform library does
# not link itself; a test program that pulls that object in needs it.
target_link_libraries(tests_diag PRIVATE PkgConfig::SDL2)
