# What `cmake --install` puts in place under any prefix, and the pictures and texts
# that go with the program: the desktop entry, the icon (SVG and PNGs made from it
# here), the AppStream metadata and Licenses.txt. Also the Debian package (CPack).
include(GNUInstallDirs)

set(ZAVRIN_APP_ID "${ZAVRIN_MAKER_PREFIX}.zavrin")
set(ZAVRIN_WEBSITE "${ZAVRIN_MAKER_SITE}/zavrin")
# SDL names the window's class after the program's file.
set(ZAVRIN_WM_CLASS "zavrin")
set(ZAVRIN_DESKTOP_EXEC "zavrin")
set(pack ${CMAKE_BINARY_DIR}/packaging)

# The icon: the SVG and the PNG sizes a desktop asks for, the 128 px one also the
# window's own icon (compiled in).
set(icon_svg ${CMAKE_SOURCE_DIR}/assets/zavrin.svg)
set(ZAVRIN_ICON_SIZES 16 22 24 32 48 64 128 256 512)
find_program(ZAVRIN_RSVG_CONVERT rsvg-convert)
set(window_icon_cpp ${CMAKE_BINARY_DIR}/generated/window_icon.cpp)
set(icon_pngs)
if(ZAVRIN_RSVG_CONVERT)
  foreach(size IN LISTS ZAVRIN_ICON_SIZES)
    set(dir ${pack}/icons/${size}x${size}/apps)
    set(png ${dir}/${ZAVRIN_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${ZAVRIN_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
      DEPENDS ${icon_svg} VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  set(window_png ${pack}/icons/128x128/apps/${ZAVRIN_APP_ID}.png)
  add_custom_command(OUTPUT ${window_icon_cpp}
    COMMAND ${CMAKE_COMMAND} -DIN=${window_png} -DOUT=${window_icon_cpp} -DNAME=window_icon_png
            -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${window_png} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake)
else()
  message(WARNING "rsvg-convert (librsvg2-bin) is missing: no PNG icons are made and the window has no icon")
  file(WRITE ${window_icon_cpp} "#include <cstddef>\nnamespace zavrin {\nextern const unsigned char window_icon_png_data[] = {0};\nextern const std::size_t window_icon_png_size = 0;\n}\n")
endif()
add_custom_target(zavrin_icons ALL DEPENDS ${icon_pngs})
target_sources(zavrin_app PRIVATE ${window_icon_cpp})
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${ZAVRIN_APP_ID}.svg)

# The desktop entry.
configure_file(${CMAKE_SOURCE_DIR}/packaging/zavrin.desktop.in ${pack}/${ZAVRIN_APP_ID}.desktop @ONLY)
install(FILES ${pack}/${ZAVRIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The AppStream metadata, its releases from packaging/releases.txt with this build's
# version on top when it is not listed yet.
string(TIMESTAMP ZAVRIN_BUILD_DATE "%Y-%m-%d" UTC)
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/releases.txt release_lines REGEX "^[0-9]")
set(ZAVRIN_RELEASES_XML "")
set(listed FALSE)
foreach(line IN LISTS release_lines)
  if(line MATCHES "^([^ ]+) ([0-9-]+) (.*)$")
    if(CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
      set(listed TRUE)
    endif()
    string(APPEND ZAVRIN_RELEASES_XML
      "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\">\n      <description><p>${CMAKE_MATCH_3}</p></description>\n    </release>\n")
  endif()
endforeach()
if(NOT listed)
  set(ZAVRIN_RELEASES_XML "    <release version=\"${PROJECT_VERSION}\" date=\"${ZAVRIN_BUILD_DATE}\"/>\n${ZAVRIN_RELEASES_XML}")
endif()
string(REGEX REPLACE "\n$" "" ZAVRIN_RELEASES_XML "${ZAVRIN_RELEASES_XML}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/zavrin.metainfo.xml.in ${pack}/${ZAVRIN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${pack}/${ZAVRIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Licenses.txt, from the libraries the built program links (and the header-only one
# it compiles in), found where the program looks: {prefix}/share/zavrin beside bin.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_file(ZAVRIN_JSON_HEADER nlohmann/json.hpp PATHS ${nlohmann_json_DIR}/../../../include /usr/include REQUIRED)
set(licenses ${pack}/Licenses.txt)
add_custom_command(OUTPUT ${licenses}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/packaging/licenses.py --binary $<TARGET_FILE:zavrin>
          --program-licence ${CMAKE_SOURCE_DIR}/LICENSE --font-licence ${CMAKE_SOURCE_DIR}/assets/UncutSans-OFL.txt
          --compiled-in ${ZAVRIN_JSON_HEADER} --version ${PROJECT_VERSION} --out ${licenses}
  DEPENDS zavrin ${CMAKE_SOURCE_DIR}/packaging/licenses.py ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/assets/UncutSans-OFL.txt
  VERBATIM)
add_custom_target(zavrin_licenses ALL DEPENDS ${licenses})

install(TARGETS zavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${licenses} DESTINATION ${CMAKE_INSTALL_DATADIR}/zavrin)

# The Debian package: everything above under /usr, its library dependencies worked out
# from the binary by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zavrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${ZAVRIN_MAKER_NAME}")
set(CPACK_PACKAGE_CONTACT "${ZAVRIN_MAKER_NAME} <${ZAVRIN_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gets the tags of a music release ready for the stores")
set(CPACK_PACKAGE_DESCRIPTION "Zavrin reads the tags of a folder of finished songs (WAV, AIFF, FLAC, MP3, M4A),
fixes what stores reject, lets you edit the release and its tracks, takes a
cover, and saves the tags through a verified replacement of every file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZAVRIN_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs it starts, not libraries, so dpkg-shlibdeps cannot see them: the dialogs
# and the file chooser (zenity), opening files and addresses (xdg-open), revealing the
# problem report (gdbus).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity, xdg-utils, libglib2.0-bin")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)
include(CPack)
