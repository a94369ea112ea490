# The web build's libraries: built for wasm from Debian's source packages by scripts/web into a
# prefix outside the tree (DS_WEB_DEPS, on CMAKE_FIND_ROOT_PATH), under the target names the
# rest of the build uses with Debian's own packages.
if(NOT DS_WEB_DEPS OR NOT EXISTS "${DS_WEB_DEPS}/prefix/lib/libSDL2.a")
  message(FATAL_ERROR "The web build needs the libraries built by scripts/web (DS_WEB_DEPS='${DS_WEB_DEPS}'); run scripts/web")
endif()
set(DS_WEB_PREFIX "${DS_WEB_DEPS}/prefix")

find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
# The static builds export <name>::<name>-static only.
foreach(lib SDL2_image SDL2_ttf)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib}::${lib}-static)
  endif()
endforeach()
# Emscripten's OpenAL is a JavaScript library over Web Audio.
add_library(OpenAL::OpenAL INTERFACE IMPORTED)
set_target_properties(OpenAL::OpenAL PROPERTIES INTERFACE_LINK_LIBRARIES "-lopenal")
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${DS_WEB_PREFIX}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${DS_WEB_PREFIX}/include")
# Header-only, straight from Debian's packages.
# nlohmann/ is seen through a folder of its own: /usr/include itself must stay off the path,
# its C library headers are not Emscripten's.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
find_path(DS_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/web-include")
file(CREATE_LINK "${DS_NLOHMANN_DIR}/nlohmann" "${CMAKE_BINARY_DIR}/web-include/nlohmann" SYMBOLIC)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/web-include")
add_library(Threads::Threads INTERFACE IMPORTED)
# libvorbisenc, under the name pkg-config gives it in the native build (tools/synth).
add_library(PkgConfig::VORBISENC INTERFACE IMPORTED)
set_target_properties(PkgConfig::VORBISENC PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${DS_WEB_PREFIX}/include"
  INTERFACE_LINK_LIBRARIES "${DS_WEB_PREFIX}/lib/libvorbisenc.a;${DS_WEB_PREFIX}/lib/libvorbis.a;${DS_WEB_PREFIX}/lib/libogg.a")
find_path(STB_INCLUDE_DIR stb_vorbis.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# The fonts are packed into the page's data at /fonts (see app/web/).
find_file(DS_WEB_FONT_BOLD Quicksand-Bold.ttf PATHS /usr/share/fonts/truetype/quicksand NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(DS_WEB_FONT_REGULAR Quicksand-Medium.ttf PATHS /usr/share/fonts/truetype/quicksand NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(DS_FONT_BOLD /fonts/Quicksand-Bold.ttf)
set(DS_FONT_REGULAR /fonts/Quicksand-Medium.ttf)
