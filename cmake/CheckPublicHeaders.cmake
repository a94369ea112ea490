# Game and app code see the engine through one public header per subsystem (engine/core.h,
# engine/scene.h, ...: the lower-case headers at the top of engine/). This script fails when
#  - a file under game/ or app/ includes any other engine header, or
#  - a public header, or an engine header it pulls in, includes a third-party header (an angle
#    include with a folder or an extension: <nlohmann/json.hpp>, <SDL.h>, <box2d/box2d.h>).
# Usage: cmake -DROOT=<source tree> -P CheckPublicHeaders.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "CheckPublicHeaders: set -DROOT=<source tree>")
endif()

file(GLOB public RELATIVE "${ROOT}" "${ROOT}/engine/*.h")
list(FILTER public INCLUDE REGEX "^engine/[a-z]+\\.h$")
if(NOT public)
  message(FATAL_ERROR "CheckPublicHeaders: no public headers under ${ROOT}/engine")
endif()

set(faults "")

# 1. game/ and app/ include only the public headers.
file(GLOB_RECURSE users RELATIVE "${ROOT}" "${ROOT}/game/*.h" "${ROOT}/game/*.cpp" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
foreach(f IN LISTS users)
  file(STRINGS "${ROOT}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"engine/")
  foreach(l IN LISTS lines)
    string(REGEX REPLACE ".*\"(engine/[^\"]+)\".*" "\\1" inc "${l}")
    if(NOT inc IN_LIST public)
      string(APPEND faults "${f}: includes the engine internal ${inc} (use one of: ${public})\n")
    endif()
  endforeach()
endforeach()

# 2. No third-party header behind a public one (the closure over engine includes).
set(todo ${public})
set(seen "")
while(todo)
  list(POP_FRONT todo h)
  if(h IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${h}")
  if(NOT EXISTS "${ROOT}/${h}")
    string(APPEND faults "${h}: included but missing\n")
    continue()
  endif()
  file(STRINGS "${ROOT}/${h}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(l IN LISTS lines)
    if(l MATCHES "\"(engine/[^\"]+)\"")
      list(APPEND todo "${CMAKE_MATCH_1}")
    elseif(l MATCHES "<([^>]+)>")
      set(lib "${CMAKE_MATCH_1}")
      if(lib MATCHES "[/.]")
        string(APPEND faults "${h}: includes the third-party header <${lib}> into the public engine API\n")
      endif()
    endif()
  endforeach()
endwhile()

if(faults)
  message(FATAL_ERROR "Public engine headers:\n${faults}")
endif()
list(LENGTH public np)
list(LENGTH seen ns)
list(LENGTH users nu)
message(STATUS "Public engine headers: ${np} public headers, ${ns} engine headers behind them, ${nu} game and app files: clean")
