# Run at every build (cmake -P) by cmake/package.cmake: writes the package's
# changelog and its date, each only when it changed, from the commit the
# source is at, so that they follow every new commit without configuring
# again. The package's one date (the changelog's, and every file's in the
# archive, see cpack_options.cmake) is the commit's, so that two builds of
# one commit make the same package; SOURCE_DATE_EPOCH, where the caller sets
# it, comes first.
#   -DSOURCE_DIR= -DPACKAGE_DIR= -DVERSION= -DMAINTAINER= -DDISTRIBUTION= -DGIT=
function(write_if_changed path content)
  file(WRITE ${path}.new "${content}")
  configure_file(${path}.new ${path} COPYONLY)
endfunction()

set(commit "")
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct:%h --abbrev=12
    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND head MATCHES "^([0-9]+):([0-9a-f]+)$")
    set(commit_time ${CMAKE_MATCH_1})
    set(commit ${CMAKE_MATCH_2})
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} diff --quiet HEAD --
      RESULT_VARIABLE changed OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
elseif(commit)
  set(epoch ${commit_time})
else()
  # A source tree without its history: the date of its build description.
  file(TIMESTAMP ${SOURCE_DIR}/CMakeLists.txt epoch "%s" UTC)
endif()
# string(TIMESTAMP) writes the time that SOURCE_DATE_EPOCH names.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)

if(NOT commit)
  set(changes "Tessary ${VERSION}.")
elseif(changed)
  set(changes "Tessary ${VERSION}, built from commit ${commit} with changes not committed.")
else()
  set(changes "Tessary ${VERSION}, built from commit ${commit}.")
endif()

write_if_changed(${PACKAGE_DIR}/changelog
"tessary (${VERSION}) ${DISTRIBUTION}; urgency=medium

  * ${changes}

 -- ${MAINTAINER}  ${date}
")
write_if_changed(${PACKAGE_DIR}/date.cmake "set(TESSARY_PACKAGE_EPOCH ${epoch})\n")
