# Warnings, sanitizers and the coroutine guard shared by every target.
add_library(ds_options INTERFACE)
target_compile_options(ds_options INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(DS_WERROR)
  target_compile_options(ds_options INTERFACE -Werror)
endif()
if(DS_SANITIZE)
  target_compile_options(ds_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(ds_options INTERFACE -fsanitize=address,undefined)
endif()

if(EMSCRIPTEN)
  # The web build (scripts/web): exceptions on (Emscripten leaves them off, and the game catches
  # its parse errors), Emscripten's SDL 1 emulation off (SDL2 is built from Debian's sources),
  # and <coroutine> for Emscripten's libc++ (scripts/web writes it). Set for every compile and
  # link, so the coroutine check below sees them too.
  string(APPEND CMAKE_CXX_FLAGS " -fexceptions -sUSE_SDL=0 -isystem ${DS_WEB_DEPS}/prefix/compat")
  string(APPEND CMAKE_C_FLAGS " -sUSE_SDL=0")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -fexceptions -sUSE_SDL=0")
endif()

# g++ 12.2 miscompiles eagerly started coroutines with parameters; refuse a compiler that does.
try_run(DS_CORO_RUN DS_CORO_COMPILE
  SOURCES "${CMAKE_SOURCE_DIR}/cmake/coroutine_check.cpp"
  CMAKE_FLAGS -DCMAKE_CXX_STANDARD=20
  RUN_OUTPUT_VARIABLE DS_CORO_OUT)
if(NOT DS_CORO_COMPILE OR NOT DS_CORO_RUN EQUAL 0)
  message(FATAL_ERROR "This compiler does not build C++20 coroutines correctly (${DS_CORO_OUT}). Use clang++ (the presets do).")
endif()
