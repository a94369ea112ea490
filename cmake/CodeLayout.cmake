# Where the program's own code sits in its file. Code pages are mapped from the file 64 KB at a
# time on first use, so code that runs scattered among code that does not costs memory. Native
# builds put every function in its own section and link with lld, and dropshaft is linked in
# the order of app/dropshaft.order: what a headless run calls, first called first, then what a
# window adds, then the rest, with the C runtime's .init/.fini and the .plt moved ahead of it
# (StartSections.ld). scripts/code-order rewrites the order file. A stale order only costs
# memory: a name the program no longer has is skipped without a word, and a function the order
# does not know goes after the ordered ones.
#
# -DDS_RECORD_CODE_ORDER=ON builds the programs that record the order (scripts/code-order
# configures that build itself): every function calls the recorder (tools/codeorder) on entry.
option(DS_RECORD_CODE_ORDER "Build programs that record which of their functions run (scripts/code-order)" OFF)
set(DS_CODE_ORDER_FILE "${CMAKE_SOURCE_DIR}/app/dropshaft.order")

#
# The sanitizer builds keep the plain layout: clang 14 cannot emit its function checks
# (-fsanitize=function) for coroutines in sections of their own, and their layout is no one's
# memory figure.
add_library(ds_code_layout INTERFACE)
set(DS_CODE_ORDERED OFF)
# Packed relative relocations need a C library that applies them (glibc 2.36 and later).
set(DS_DT_RELR OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT EMSCRIPTEN)
  execute_process(COMMAND ldd --version OUTPUT_VARIABLE _ds_ldd ERROR_QUIET)
  if(_ds_ldd MATCHES "GLIBC ([0-9]+)\\.([0-9]+)")
    if(CMAKE_MATCH_1 GREATER 2 OR CMAKE_MATCH_2 GREATER_EQUAL 36)
      set(DS_DT_RELR ON)
    endif()
  endif()
endif()
if(NOT EMSCRIPTEN AND NOT DS_SANITIZE)
  find_program(DS_LLD NAMES ld.lld)
  if(DS_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(ds_code_layout INTERFACE -ffunction-sections)
    target_link_options(ds_code_layout INTERFACE -fuse-ld=lld)
    set(DS_CODE_ORDERED ON)
  else()
    message(WARNING "ld.lld not found (scripts/setup installs lld): the program is linked without its code order and maps more of its code")
  endif()
  if(DS_RECORD_CODE_ORDER)
    add_library(ds_code_recorder STATIC ${CMAKE_SOURCE_DIR}/tools/codeorder/recorder.c)
    target_compile_options(ds_code_layout INTERFACE -finstrument-functions-after-inlining)
    target_link_libraries(ds_code_layout INTERFACE ds_code_recorder)
  endif()
endif()

# The order for one program (dropshaft). Its relative relocations (one per pointer in vtables
# and tables, about 3500) are packed as DT_RELR: 0.5 KB instead of 84 KB of .rela.dyn that the
# loader reads whole at start, and the read-only data after it moves up by as much. glibc
# applies them from 2.36 (Debian 12); DtRelrNeed.c makes the program need GLIBC_ABI_DT_RELR, so
# an older C library refuses to start it, and the package's computed dependency says so.
function(ds_order_code target)
  if(DS_CODE_ORDERED AND NOT DS_RECORD_CODE_ORDER)
    target_link_options(${target} PRIVATE "LINKER:--symbol-ordering-file=${DS_CODE_ORDER_FILE}"
                                          "LINKER:--no-warn-symbol-ordering"
                                          "LINKER:-T,${CMAKE_SOURCE_DIR}/cmake/StartSections.ld")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${DS_CODE_ORDER_FILE}" "${CMAKE_SOURCE_DIR}/cmake/StartSections.ld")
  endif()
  if(DS_CODE_ORDERED AND DS_DT_RELR)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/DtRelrNeed.c)
    target_link_options(${target} PRIVATE "LINKER:--pack-dyn-relocs=relr")
  endif()
endfunction()
