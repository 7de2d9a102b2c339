# The import's fuzz targets: the import, the tree-sitter library and the
# grammars compiled into the program library of the fuzz build.
include(${top}/src/import/grammars.cmake)
file(GLOB import_srcs CONFIGURE_DEPENDS ${top}/src/import/*.cpp)
target_sources(tx_fuzz_program PRIVATE ${import_srcs} ${CMAKE_CURRENT_SOURCE_DIR}/import_entries.cpp)
target_link_libraries(tx_fuzz_program PUBLIC PkgConfig::TREE_SITTER tx_grammar_c tx_grammar_python)
