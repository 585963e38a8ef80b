# Runs the scripted runner on SCRIPT and compares what it prints with EXPECTED, exactly.
# cmake -DRUNNER=... -DSCRIPT=... -DEXPECTED=... [-DACTUAL=where to keep the output] -P compare.cmake
foreach(var RUNNER SCRIPT EXPECTED)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "compare.cmake: -D${var}=... is required")
  endif()
endforeach()
foreach(file "${RUNNER}" "${SCRIPT}" "${EXPECTED}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "compare.cmake: ${file} does not exist")
  endif()
endforeach()

execute_process(
  COMMAND "${RUNNER}" "${SCRIPT}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors)
file(READ "${EXPECTED}" expected)
if(NOT DEFINED ACTUAL OR ACTUAL STREQUAL "")
  get_filename_component(session "${SCRIPT}" NAME_WE)
  set(ACTUAL "${CMAKE_CURRENT_BINARY_DIR}/${session}.actual")
endif()
file(WRITE "${ACTUAL}" "${actual}")

if(NOT status STREQUAL "0")
  message("${errors}")
  message(FATAL_ERROR "${RUNNER} ${SCRIPT} ended with status ${status} (its errors above); its output so far is in ${ACTUAL}")
endif()
if(actual STREQUAL expected)
  return()
endif()

# Plain message() prints the texts as they are; FATAL_ERROR would rewrap them.
find_program(DIFF diff)
if(DIFF)
  execute_process(COMMAND "${DIFF}" -u "${EXPECTED}" "${ACTUAL}" OUTPUT_VARIABLE difference)
  message("${difference}${errors}")
  message(FATAL_ERROR "the output of ${SCRIPT} differs from ${EXPECTED} (the diff above: - expected, + printed)")
else()
  message("--- expected:\n${expected}--- printed (kept in ${ACTUAL}):\n${actual}${errors}")
  message(FATAL_ERROR "the output of ${SCRIPT} differs from ${EXPECTED} (both printed above)")
endif()
