# Runs the test command's format check (tools/format.sh --check) on a file
# written in the tree's format and on the same code misformatted: the first
# passes, the second fails.
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/formatted.cpp "int answer() { return 42; }\n")
file(WRITE ${OUT}/misformatted.cpp "int  answer( ){return 42;}\n")
execute_process(COMMAND bash ${ROOT}/tools/format.sh --check ${OUT}/formatted.cpp RESULT_VARIABLE good)
execute_process(COMMAND bash ${ROOT}/tools/format.sh --check ${OUT}/misformatted.cpp RESULT_VARIABLE bad
                ERROR_VARIABLE bad_text)
if(NOT good EQUAL 0)
  message(FATAL_ERROR "a formatted file was refused: ${good}")
endif()
if(bad EQUAL 0)
  message(FATAL_ERROR "a misformatted file passed the check")
endif()
if(NOT bad_text MATCHES "misformatted.cpp:1:")
  message(FATAL_ERROR "the check did not name the place: ${bad_text}")
endif()
