# The Debian package: `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF; scripts/package_check.sh
# builds it so, runs lintian on it and builds it a second time to compare.
# The package installs under CMAKE_INSTALL_PREFIX, and the program finds its
# data from its own place under any prefix.

# Who answers for the package. Left as it is, the package says it is a local
# build (an address under .invalid, which never reaches anyone) and its
# changelog entry is UNRELEASED, which the archive refuses; a package for
# upload names its maintainer here.
set(TESSARY_LOCAL_BUILD_MAINTAINER "Unreleased local build <local-build@unreleased.invalid>")
set(TESSARY_MAINTAINER "${TESSARY_LOCAL_BUILD_MAINTAINER}" CACHE STRING
  "The package's maintainer, \"Name <address>\"; must be given for a package that is uploaded")
if(TESSARY_MAINTAINER STREQUAL TESSARY_LOCAL_BUILD_MAINTAINER)
  set(tessary_distribution UNRELEASED)
else()
  set(tessary_distribution unstable)
endif()

# Tessary carries its packaging in its own source, so the package is a
# native one: its version is the program's, and its changelog is
# changelog.gz, written at every build from the commit the source is at.
set(package_dir ${CMAKE_BINARY_DIR}/package)
# A file written as it is given (no variables replaced), and only when it
# changed, so that what is made from it is not made again.
function(tessary_write_if_changed path content)
  file(WRITE ${path}.new "${content}")
  configure_file(${path}.new ${path} COPYONLY)
endfunction()
find_package(Git QUIET)
add_custom_target(tessary_changelog ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DPACKAGE_DIR=${package_dir}
    -DVERSION=${PROJECT_VERSION} -DMAINTAINER=${TESSARY_MAINTAINER}
    -DDISTRIBUTION=${tessary_distribution} -DGIT=${GIT_EXECUTABLE}
    -P ${CMAKE_CURRENT_LIST_DIR}/changelog.cmake
  BYPRODUCTS ${package_dir}/changelog ${package_dir}/date.cmake
  VERBATIM)

# The copyright file in the machine-readable form, written from LICENSE so
# that the two never disagree.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE tessary_license)
if(NOT tessary_license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" followed by the license's text")
endif()
set(tessary_copyright_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" tessary_license_text)
# Each line of the text indented by one space, its empty lines a lone dot.
string(REGEX REPLACE "\n\n" "\n.\n" tessary_license_text "${tessary_license_text}")
string(REGEX REPLACE "\n" "\n " tessary_license_text "${tessary_license_text}")
tessary_write_if_changed(${package_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tessary

Files: *
Copyright: ${tessary_copyright_holders}
License: Expat

License: Expat
 ${tessary_license_text}
")

# Manual pages and the changelog are installed compressed, at gzip's best
# and without its stored name and time, so that the bytes depend on the
# text alone.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
function(tessary_gzip out src)
  get_filename_component(name ${src} NAME)
  set(gz ${package_dir}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${package_dir}/compressed/${name}
    COMMAND ${GZIP_EXECUTABLE} -9nf ${package_dir}/compressed/${name}
    DEPENDS ${src} VERBATIM)
  set(${out} ${gz} PARENT_SCOPE)
endfunction()
tessary_gzip(tessary_man_page ${CMAKE_SOURCE_DIR}/man/tessary.1)
tessary_gzip(qxtool_man_page ${CMAKE_SOURCE_DIR}/man/qxtool.1)
tessary_gzip(tessary_changelog ${package_dir}/changelog)
add_custom_target(tessary_package_files ALL DEPENDS ${tessary_man_page} ${qxtool_man_page} ${tessary_changelog})
add_dependencies(tessary_package_files tessary_changelog)

install(FILES ${tessary_man_page} ${qxtool_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${tessary_changelog} ${package_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME tessary)
set(CPACK_PACKAGE_VENDOR "The Tessary developers")
set(CPACK_PACKAGE_CONTACT "${TESSARY_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draws structure charts from program designs")
set(CPACK_PACKAGE_DESCRIPTION
  "Tessary reads a program design written in a small structured design"
  "language, shows its structure chart (boxes nested as the program's loops"
  "and decisions nest) in a terminal, prints it on a dot-matrix printer that"
  "understands ESC/P bit-image graphics or into PNG pages, and rewrites"
  "design files in a tidy layout. qxtool runs the same code from scripts.")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries, with their least versions, are read from the programs and
# the modules (every ELF file the package holds, those under
# ${CMAKE_INSTALL_LIBDIR}/tessary too) by dpkg-shlibdeps; only what no
# binary names is listed here: the font in which exported charts set their
# text, found through fontconfig.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# The programs go stripped, their debugging data into tessary-debug/ beside
# the package (cmake/split_debug.cmake says how; cpack's own dbgsym package
# is refused by lintian, its list of checksums naming the build's folders).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/split_debug.cmake)
set(CPACK_TESSARY_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_TESSARY_READELF ${CMAKE_READELF})
# cpack dates every file in the archive with SOURCE_DATE_EPOCH: the
# changelog's date, unless the caller gives another.
set(CPACK_PROJECT_CONFIG_FILE ${package_dir}/cpack_options.cmake)
tessary_write_if_changed(${CPACK_PROJECT_CONFIG_FILE}
"include(${package_dir}/date.cmake)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} \${TESSARY_PACKAGE_EPOCH})
endif()
")
include(CPack)
