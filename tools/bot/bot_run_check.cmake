# One run of the game's built-in bot, as a test:
#   cmake -DAPP=dropshaft -DSCENE=N -DSEED=S -DWORK=folder [-DMAY_REVIVE=ON] -P bot_run_check.cmake
# plays level N once, headless, on a fresh data folder, and passes only if the report shows
# the level won with no death on the way (so no revive either). With MAY_REVIVE a win after the
# one revive the game offers passes too, but a loss still fails.
foreach(var APP SCENE SEED WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "bot_run_check.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(report "${WORK}/report.json")
execute_process(
  COMMAND "${APP}" --headless --bot --scene ${SCENE} --seed ${SEED} --data-dir "${WORK}" --report "${report}"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "level ${SCENE} seed ${SEED}: the program exited with ${code}:\n${out}")
endif()
if(NOT EXISTS "${report}")
  message(FATAL_ERROR "level ${SCENE} seed ${SEED}: no report was written:\n${out}")
endif()
file(READ "${report}" json)

string(JSON scene ERROR_VARIABLE e1 GET "${json}" sceneIndex)
string(JSON won ERROR_VARIABLE e2 GET "${json}" gameWin)
string(JSON deaths ERROR_VARIABLE e3 GET "${json}" bot deaths)
string(JSON frames ERROR_VARIABLE e4 GET "${json}" frames)
if(e1 OR e2 OR e3 OR e4)
  message(FATAL_ERROR "level ${SCENE} seed ${SEED}: the report lacks a field (${e1}${e2}${e3}${e4}):\n${json}")
endif()
string(JSON score ERROR_VARIABLE ignored GET "${json}" score)
string(JSON coins ERROR_VARIABLE ignored GET "${json}" bot coinsTaken)
set(summary "level ${SCENE} seed ${SEED}: scene ${scene}, won ${won}, deaths ${deaths}, frames ${frames}, score ${score}, coins ${coins}")
if(NOT scene EQUAL SCENE OR NOT won)
  message(FATAL_ERROR "the bot did not win: ${summary}")
endif()
if(NOT deaths EQUAL 0 AND NOT MAY_REVIVE)
  message(FATAL_ERROR "the bot did not win cleanly: ${summary}")
endif()
message(STATUS "${summary}")
file(REMOVE_RECURSE "${WORK}")
