# Fails when a Qt Test program's own list of test functions (-functions)
# differs from the functions that CTest runs one by one:
#   cmake -DPROGRAM=path -DREGISTERED=a,b,c -P qtfunctions.cmake
execute_process(COMMAND ${PROGRAM} -functions
  OUTPUT_VARIABLE listed RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${result}): ${errors}")
endif()
string(REGEX MATCHALL "[A-Za-z0-9_]+\\(\\)" listed "${listed}")
list(TRANSFORM listed REPLACE "\\(\\)$" "")
string(REPLACE "," ";" registered "${REGISTERED}")

set(unregistered ${listed})
list(REMOVE_ITEM unregistered ${registered})
set(unknown ${registered})
list(REMOVE_ITEM unknown ${listed})
if(unregistered OR unknown OR NOT listed)
  message(FATAL_ERROR "test functions without a CTest entry: ${unregistered}; "
                      "entries without a test function: ${unknown}")
endif()
list(LENGTH listed count)
message(STATUS "every one of the ${count} test functions has its entry")
