# The tree-sitter library of the system and the C and Python grammars that
# scripts/fetch_grammars.sh unpacks into third_party/grammars/: each
# grammar's generated parser (and its scanner, where it has one) is
# compiled as a C library of its own, with warnings off for that foreign
# code only. Included by the program's build and by the fuzz build.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TREE_SITTER REQUIRED IMPORTED_TARGET tree-sitter)
get_filename_component(tessary_grammars_dir ${CMAKE_CURRENT_LIST_DIR}/../../third_party/grammars ABSOLUTE)
foreach(grammar c python)
  set(grammar_src ${tessary_grammars_dir}/tree-sitter-${grammar}/src)
  if(NOT EXISTS ${grammar_src}/parser.c)
    message(FATAL_ERROR "the ${grammar} grammar is missing: run scripts/fetch_grammars.sh")
  endif()
  set(grammar_srcs ${grammar_src}/parser.c)
  if(EXISTS ${grammar_src}/scanner.c)
    list(APPEND grammar_srcs ${grammar_src}/scanner.c)
  endif()
  add_library(tx_grammar_${grammar} STATIC ${grammar_srcs})
  set_target_properties(tx_grammar_${grammar} PROPERTIES C_STANDARD 11 POSITION_INDEPENDENT_CODE ON)
  target_include_directories(tx_grammar_${grammar} PRIVATE ${grammar_src})
  target_compile_options(tx_grammar_${grammar} PRIVATE -w)
endforeach()
