# Fails when docs/components.md is not what the program's type registry gives.
# cmake -DPROGRAM=<dropshaft> -DDOC=<docs/components.md> -P CheckComponentsDoc.cmake
execute_process(COMMAND ${PROGRAM} --list-components OUTPUT_VARIABLE listed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --list-components failed (${rc})")
endif()
if(NOT EXISTS ${DOC})
  message(FATAL_ERROR "${DOC} is missing: write it with `dropshaft --list-components > docs/components.md`")
endif()
file(READ ${DOC} committed)
if(NOT committed STREQUAL listed)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/components.listed.md "${listed}")
  message(FATAL_ERROR "${DOC} differs from what the program registers (its output is in "
                      "${CMAKE_CURRENT_BINARY_DIR}/components.listed.md): rewrite it with "
                      "`dropshaft --list-components > docs/components.md`")
endif()
