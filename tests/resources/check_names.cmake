# Runs the catalog's build tool on TABLE and checks the header it writes to
# HEADER: the named ids, in id order, and nothing for the unnamed one.
execute_process(COMMAND ${TOOL} --names ${TABLE} ${HEADER} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qv_make_catalog failed: ${result}")
endif()
file(READ ${HEADER} header)
string(FIND "${header}" "  MSG_VERSION = 1,\n  MSG_ABSOLUTE = 5,\n};" at)
if(at EQUAL -1)
  message(FATAL_ERROR "unexpected header:\n${header}")
endif()
