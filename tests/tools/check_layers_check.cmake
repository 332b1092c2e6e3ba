# Runs the editor's floor check (tools/check_layers.cmake) on small trees:
# one whose files include only from their own floor and the ones below
# passes, and each file added to it that includes from a floor above (or a
# folder on no floor) fails the check, which names the file and what it
# includes.
function(write_sound_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/editor/core/buffer.h "#pragma once\n#include <cstdint>\n")
  file(WRITE ${root}/editor/dialogs/message.h "#pragma once\n#include \"editor/core/buffer.h\"\n")
  file(WRITE ${root}/editor/views/view.cpp
       "#include \"editor/views/view.h\"\n#include \"editor/dialogs/message.h\"\n#include \"editor/core/buffer.h\"\n")
  file(WRITE ${root}/editor/app/window.cpp "#include \"editor/views/view.h\"\n#include \"editor/dialogs/message.h\"\n")
endfunction()

function(run_check root result_var text_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${ROOT}/tools/check_layers.cmake
                  RESULT_VARIABLE result ERROR_VARIABLE text)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

write_sound_tree(${OUT}/sound)
run_check(${OUT}/sound result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a tree whose includes run downward was refused: ${text}")
endif()

# Each case: the file added, its text, and what the check must say of it.
set(cases dialog_uses_view core_uses_dialog view_uses_app nested_core_uses_view folder_on_no_floor)
set(dialog_uses_view_file editor/dialogs/search.cpp)
set(dialog_uses_view_text "#include \"editor/dialogs/message.h\"\n#include \"editor/views/view.h\"\n")
set(dialog_uses_view_says "editor/dialogs/search.cpp includes editor/views/view.h, from a floor above its own")
set(core_uses_dialog_file editor/core/encodings.h)
set(core_uses_dialog_text "#pragma once\n  #  include \"editor/dialogs/message.h\"\n")
set(core_uses_dialog_says "editor/core/encodings.h includes editor/dialogs/message.h, from a floor above its own")
set(view_uses_app_file editor/views/hex.cpp)
set(view_uses_app_text "#include <editor/app/window.h>\n")
set(view_uses_app_says "editor/views/hex.cpp includes editor/app/window.h, from a floor above its own")
set(nested_core_uses_view_file editor/core/parts/field.cpp)
set(nested_core_uses_view_text "#include \"editor/views/view.h\"\n")
set(nested_core_uses_view_says "editor/core/parts/field.cpp includes editor/views/view.h, from a floor above its own")
set(folder_on_no_floor_file editor/widgets/field.h)
set(folder_on_no_floor_text "#pragma once\n")
set(folder_on_no_floor_says "editor/widgets is on no floor")

foreach(case ${cases})
  set(root ${OUT}/${case})
  write_sound_tree(${root})
  file(WRITE ${root}/${${case}_file} "${${case}_text}")
  run_check(${root} result text)
  if(result EQUAL 0)
    message(FATAL_ERROR "${case}: the check passed ${${case}_file}")
  endif()
  string(FIND "${text}" "${${case}_says}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${case}: the check did not say \"${${case}_says}\": ${text}")
  endif()
endforeach()
