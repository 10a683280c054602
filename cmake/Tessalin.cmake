# Libraries include each other's headers by their path from the repository root ("platform/guid.h").
# They see the repository through a staged include root in the build tree, a link per top-level
# folder, except that a folder with an include/ folder (imaging) shows only that: its other files
# are private to its own library, which (like the tests) also sees the repository itself.
set(TESSALIN_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include-root)
file(REMOVE_RECURSE ${TESSALIN_INCLUDE_ROOT})
file(MAKE_DIRECTORY ${TESSALIN_INCLUDE_ROOT})
file(GLOB tessalin_entries LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/*)
foreach(entry IN LISTS tessalin_entries)
  set(path ${PROJECT_SOURCE_DIR}/${entry})
  string(FIND "${PROJECT_BINARY_DIR}/" "${path}/" inside)
  if(NOT IS_DIRECTORY ${path} OR entry MATCHES "^\\." OR inside EQUAL 0)
    continue()
  endif()
  if(IS_DIRECTORY ${path}/include)
    file(MAKE_DIRECTORY ${TESSALIN_INCLUDE_ROOT}/${entry})
    file(CREATE_LINK ${path}/include ${TESSALIN_INCLUDE_ROOT}/${entry}/include SYMBOLIC)
  else()
    file(CREATE_LINK ${path} ${TESSALIN_INCLUDE_ROOT}/${entry} SYMBOLIC)
  endif()
endforeach()

# tessalin_own_sources(<var> <patterns>...)
# The files below the current folder matching the patterns, leaving out nested folders that have a
# CMakeLists.txt of their own (app/controls is its own library inside app/).
function(tessalin_own_sources var)
  set(globs)
  foreach(pattern IN LISTS ARGN)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${globs})
  file(GLOB_RECURSE nested ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file IN LISTS nested)
    get_filename_component(folder ${list_file} DIRECTORY)
    list(FILTER found EXCLUDE REGEX "^${folder}/")
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# tessalin_library(<name> [DEPS <targets>...])
# One static library per subsystem folder, made of every source file below that folder.
function(tessalin_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  tessalin_own_sources(sources *.cpp *.h *.qrc)
  add_library(${name} STATIC ${sources})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
  target_include_directories(${name} PUBLIC ${TESSALIN_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tessalin_tests(<name> [DEPS <targets>...])
# One GoogleTest executable per tests/<folder>, every test_*.cpp in it. Tests may include what they
# test, private parts too. A `*_main.cpp` is a program of its own that the tests start; the folder's
# CMakeLists.txt builds it.
function(tessalin_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  tessalin_own_sources(sources *.cpp *.h)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main Qt5::Test)
  target_compile_definitions(${name} PRIVATE
    TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# tessalin_fails_on_skip(<test>...)
# For CTest entries that run tests no other entry runs (under Xvfb, with a desktop password store,
# as an unprivileged user): a test that skips there fails the entry, where it would otherwise pass
# with the test never run.
function(tessalin_fails_on_skip)
  set_tests_properties(${ARGN} PROPERTIES FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
