# Runs the catalog's build tool on TABLE and checks that it refuses it for
# the reason given in MESSAGE at the table's line LINE, writing no header to
# HEADER: a tool that fails for another reason (a missing table, a crash) or
# names another line fails the test.
file(REMOVE ${HEADER})
execute_process(COMMAND ${TOOL} --names ${TABLE} ${HEADER} RESULT_VARIABLE result ERROR_VARIABLE said)
if(result EQUAL 0)
  message(FATAL_ERROR "qv_make_catalog took ${TABLE}")
endif()
if(NOT result EQUAL 1)
  message(FATAL_ERROR "qv_make_catalog ended with ${result}: ${said}")
endif()
string(FIND "${said}" "qv_make_catalog: ${TABLE}:${LINE}: ${MESSAGE}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "qv_make_catalog did not say \"${MESSAGE}\" of line ${LINE} of ${TABLE}: ${said}")
endif()
if(EXISTS ${HEADER})
  message(FATAL_ERROR "qv_make_catalog wrote ${HEADER} from a refused table")
endif()
