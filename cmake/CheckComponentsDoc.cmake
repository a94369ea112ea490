# Fails when docs/components.md is not what the program's type registry gives.
# cmake -DPROGRAM=<dropshaft> -DDOC=<docs/components.md> -P CheckComponentsDoc.cmake
# With -DDRIFT=ON it first writes DOC as the program's output with one default changed, so the
# comparison is known to see a single drifted cell.
execute_process(COMMAND ${PROGRAM} --list-components OUTPUT_VARIABLE listed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --list-components failed (${rc})")
endif()
if(DRIFT)
  string(FIND "${listed}" " | null |" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the program's output has no default of null to change")
  endif()
  string(SUBSTRING "${listed}" 0 ${at} head)
  math(EXPR after "${at} + 9")
  string(SUBSTRING "${listed}" ${after} -1 tail)
  file(WRITE ${DOC} "${head} | none |${tail}")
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
