# The editor's folders are floors, each including only from itself and the
# floors below it. From the bottom: core (what the editor does, no window
# of its own), dialogs (the dialogs and the message boxes and widgets they
# share), views (the sector views, which show those message boxes), app
# (the program's windows over all of them). What two floors both need
# lives below both.
#
# cmake -DROOT=<source tree> -P tools/check_layers.cmake
# Fails naming every file that includes from a floor above its own, and
# every folder of the editor that is on no floor.
cmake_minimum_required(VERSION 3.25)
set(floors core dialogs views app)

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${ROOT}/editor ${ROOT}/editor/*)
set(faults)
foreach(folder ${folders})
  if(IS_DIRECTORY ${ROOT}/editor/${folder} AND NOT folder IN_LIST floors)
    list(APPEND faults "editor/${folder} is on no floor (${floors})")
  endif()
endforeach()

foreach(floor ${floors})
  list(FIND floors ${floor} level)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/editor/${floor}/*)
  list(SORT files)
  foreach(file ${files})
    file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]editor/")
    foreach(line ${includes})
      string(REGEX MATCH "editor/[^\">]*" included "${line}")
      set(CMAKE_MATCH_1 "")
      string(REGEX MATCH "^editor/([^/\">]*)/" _ "${included}")
      list(FIND floors "${CMAKE_MATCH_1}" other)
      if(other GREATER level)
        list(APPEND faults "${file} includes ${included}, from a floor above its own")
      elseif(other EQUAL -1)
        list(APPEND faults "${file} includes ${included}, on no floor")
      endif()
    endforeach()
  endforeach()
endforeach()

# One line a fault, as written: the error message itself would be wrapped.
foreach(fault ${faults})
  message(NOTICE "${fault}")
endforeach()
list(LENGTH faults count)
if(count)
  message(FATAL_ERROR "${count} includes or folders out of the editor's floors")
endif()
