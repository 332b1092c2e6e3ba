# Run after a test program is built: lists its tests and writes CTEST_FILE,
# which gives ctest one entry per group of up to GROUP tests of one suite,
# each group run in a process of its own, with TIMEOUT seconds for each
# test in it.  Where starting and ending a process costs much (a sanitizer
# maps its shadow memory at the start and looks for leaks at the end), a
# few tests share those costs.
#
# TEST_EXECUTABLE, CTEST_FILE, GROUP, TIMEOUT, and TEST_ENVIRONMENT (the
# entries' environment, its variables separated by "|").
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listed RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} did not list its tests (${result})")
endif()

# A parameterised test's line ends with a comment that names its value,
# which may hold brackets a list would not split at.
string(REGEX REPLACE "  #[^\n]*" "" listed "${listed}")
string(REPLACE ";" "" listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")

get_filename_component(folder "${TEST_EXECUTABLE}" DIRECTORY)
string(REPLACE "|" ";" environment "${TEST_ENVIRONMENT}")
set(script "")
set(suite "")
set(group "")

function(qv_write_group)
  list(LENGTH group count)
  if(count EQUAL 0)
    return()
  endif()
  list(GET group 0 first)
  set(name "${suite}.${first}")
  if(count GREATER 1)
    math(EXPR more "${count} - 1")
    string(APPEND name " +${more}")
  endif()
  set(filter "")
  foreach(test ${group})
    if(filter)
      string(APPEND filter ":")
    endif()
    string(APPEND filter "${suite}.${test}")
  endforeach()
  math(EXPR limit "${TIMEOUT} * ${count}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==] --gtest_also_run_disabled_tests)\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${folder}]==] TIMEOUT ${limit} ENVIRONMENT [==[${environment}]==])\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

foreach(line ${lines})
  if(line MATCHES "^([^ ].*)\\.$")
    qv_write_group()
    set(suite "${CMAKE_MATCH_1}")
    set(group "")
  elseif(line MATCHES "^  ([^ ]+)$" AND suite)
    list(APPEND group "${CMAKE_MATCH_1}")
    list(LENGTH group count)
    if(count EQUAL GROUP)
      qv_write_group()
      set(group "")
    endif()
  endif()
endforeach()
qv_write_group()

file(WRITE "${CTEST_FILE}" "${script}")
