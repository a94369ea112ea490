# cmake --install: the program in bin/, its data in share/dropshaft/ (found from the program's
# own folder at run time), the desktop entry, icons and AppStream metainfo; CPack makes a .deb
# of the same tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The AppStream id, the reverse of a domain the publisher holds; the default is a placeholder.
set(DS_APP_ID io.github.dropshaft.DropShaft CACHE STRING "AppStream id of the metainfo (reverse domain)")
if(NOT DS_APP_ID MATCHES "^[A-Za-z][A-Za-z0-9_-]*(\\.[A-Za-z0-9_-]+)+$")
  message(FATAL_ERROR "DS_APP_ID must be a reverse domain name such as org.example.Game: ${DS_APP_ID}")
endif()
set(DS_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/dropshaft)

# A game goes to games/, as Debian's policy has it; it finds ../share/dropshaft all the same.
install(TARGETS dropshaft RUNTIME DESTINATION games)
install(DIRECTORY ${DS_ASSET_DIR}/scenes ${DS_ASSET_DIR}/templates ${DS_ASSET_DIR}/sprites
        DESTINATION ${DS_INSTALL_DATA_DIR}
        PATTERN "*.md" EXCLUDE PATTERN "README*" EXCLUDE)
install(DIRECTORY ${DS_GENERATED_DIR}/audio/ DESTINATION ${DS_INSTALL_DATA_DIR}/audio
        FILES_MATCHING PATTERN "*.ogg")
# The scene files are written for people to read and diff; installed, they lose the
# indentation (half their size), not a value, and the scenes are stored gzip-compressed (the
# engine reads them so), an eighth of that again.
install(CODE "execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/packaging/compact_json.py
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${DS_INSTALL_DATA_DIR}\" --gzip scenes COMMAND_ERROR_IS_FATAL ANY)")

install(FILES ${CMAKE_SOURCE_DIR}/packaging/dropshaft.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Where the screenshot of the metainfo is published (AppStream takes only a web address): set
# it where the game is published, e.g. to docs/level_in_play.png's address; left empty, the
# metainfo names no screenshot rather than an address that does not exist.
set(DS_METAINFO_SCREENSHOT_URL "" CACHE STRING "https address of the metainfo's screenshot (none when empty)")
set(DS_METAINFO_SCREENSHOTS "")
if(DS_METAINFO_SCREENSHOT_URL)
  if(NOT DS_METAINFO_SCREENSHOT_URL MATCHES "^https?://[^<>&\"]+$")
    message(FATAL_ERROR "DS_METAINFO_SCREENSHOT_URL must be a plain http(s) address: ${DS_METAINFO_SCREENSHOT_URL}")
  endif()
  string(CONCAT DS_METAINFO_SCREENSHOTS
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>A level in play: the ball drops toward a stack of platforms past a saw, a shield and a column of coins</caption>\n"
    "      <image>${DS_METAINFO_SCREENSHOT_URL}</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/dropshaft.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${DS_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${DS_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Who answers for the package: its Maintainer field and the changelog's signature. The default
# is a placeholder (.invalid cannot receive mail); set it where the package is published.
set(DS_PACKAGE_MAINTAINER "Drop Shaft developers <maintainers@dropshaft.invalid>" CACHE STRING
    "The .deb's Maintainer field and changelog signature, as Name <address>")
if(NOT DS_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<> ]+@[^<> ]+>$")
  message(FATAL_ERROR "DS_PACKAGE_MAINTAINER must read Name <address>: ${DS_PACKAGE_MAINTAINER}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
# Debian keeps a package's changelog and manual page compressed, without a time stamp.
find_program(DS_GZIP gzip REQUIRED)
foreach(doc "${CMAKE_BINARY_DIR}/packaging/changelog|${CMAKE_INSTALL_DOCDIR}|changelog.gz"
            "${CMAKE_SOURCE_DIR}/packaging/dropshaft.6|${CMAKE_INSTALL_MANDIR}/man6|dropshaft.6.gz")
  string(REPLACE "|" ";" doc "${doc}")
  list(GET doc 0 source)
  list(GET doc 1 destination)
  list(GET doc 2 packed)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${packed}
    COMMAND ${DS_GZIP} -9n -c ${source} > ${CMAKE_BINARY_DIR}/packaging/${packed}
    DEPENDS ${source})
  list(APPEND DS_PACKED_DOCS ${CMAKE_BINARY_DIR}/packaging/${packed})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${packed} DESTINATION ${destination})
endforeach()
add_custom_target(ds_packed_docs ALL DEPENDS ${DS_PACKED_DOCS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dropshaft)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portrait arcade game of a ball falling through a shaft")
set(CPACK_PACKAGE_DESCRIPTION "Steer a falling ball through the gaps of a rising shaft of \
platforms,\ncollect coins and power-ups, dodge traps and falling ice, and reach the\nfinish of \
forty-five levels.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binary (dpkg-shlibdeps); the font is read as a file, SDL_ttf is
# opened when text is first drawn (engine/render/FontLibrary.cpp) and OpenAL with the first sound
# device (engine/audio/OpenAlLibrary.cpp), so the binary names neither.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-quicksand, libsdl2-ttf-2.0-0 (>= 2.20), libopenal1 (>= 1:1.19)")
# SDL opens OpenGL at run time, so the binary does not name it; without it the game draws in
# software, which is slower at phone-sized windows.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
