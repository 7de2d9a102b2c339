# Run by cpack once it has installed the package's files and before it packs
# them: each program and module goes into the package stripped, as Debian
# strips them, and its debugging data into a file of its own beside the
# package, tessary-debug/.build-id/NN/REST.debug after the binary's build ID,
# the layout in which a debugger looks them up (copy the folder's contents to
# /usr/lib/debug, or start gdb with -iex "set debug-file-directory
# <the folder>"). The binary keeps the file's name and checksum, so the
# debugger can tell a stale file.
set(debug_dir "${CPACK_PACKAGE_DIRECTORY}/tessary-debug")
file(REMOVE_RECURSE "${debug_dir}")
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(SORT staged)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "split_debug: ${command} failed: ${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

foreach(binary IN LISTS staged)
  if(IS_SYMLINK "${binary}")
    continue()
  endif()
  file(READ "${binary}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  run(env LC_ALL=C ${CPACK_TESSARY_READELF} -n "${binary}")
  if(NOT run_output MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "split_debug: ${binary} has no build ID to name its debugging data by")
  endif()
  set(debug_file "${debug_dir}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  get_filename_component(folder "${debug_file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  run(${CPACK_TESSARY_OBJCOPY} --only-keep-debug --compress-debug-sections "${binary}" "${debug_file}")
  file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # Programs lose every symbol, modules the ones no other object needs; the
  # compiler's note (.comment) goes from both.
  run(env LC_ALL=C ${CPACK_TESSARY_READELF} -h "${binary}")
  if(run_output MATCHES "Type: +DYN" AND binary MATCHES "\\.so(\\.[0-9.]+)?$")
    set(strip_what --strip-unneeded)
  else()
    set(strip_what --strip-all)
  endif()
  run(${CPACK_TESSARY_OBJCOPY} ${strip_what} --remove-section=.comment --remove-section=.note
      "--add-gnu-debuglink=${debug_file}" "${binary}")
endforeach()
