# Every dependency is a Debian package (scripts/setup installs them); the web build has its own.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/Web.cmake)
  return()
endif()
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(box2d REQUIRED)
find_package(OpenAL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)
# zlib reads the scene files that the install stores gzip-compressed.
find_package(ZLIB REQUIRED)
if(DS_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(DS_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# stb_vorbis (Debian's libstb-dev) decodes Ogg Vorbis clips; libvorbisenc (libvorbis-dev)
# encodes them at build time.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
find_path(STB_INCLUDE_DIR stb_vorbis.h PATHS /usr/include/stb REQUIRED)

# The UI font: a rounded casual face from Debian's fonts-quicksand.
find_file(DS_FONT_BOLD Quicksand-Bold.ttf PATHS /usr/share/fonts/truetype/quicksand REQUIRED)
find_file(DS_FONT_REGULAR Quicksand-Medium.ttf PATHS /usr/share/fonts/truetype/quicksand REQUIRED)
