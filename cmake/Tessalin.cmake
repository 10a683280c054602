# Libraries include each other's headers by their path from the repository root ("platform/com/guid.h").
# Each library sees only its own folder and the folders below it in TESSALIN_FOLDERS: its include root
# is a tree in the build folder holding a link per such folder (whole folders, so files may move
# inside them freely). An include that runs up the order finds nothing and fails to compile. A
# folder with an include/ folder (imaging) shows only that to the folders above: the rest is private
# to its own library. The layer check (scripts/check_layers.py) runs before each library compiles and
# names the offending include, also the relative form ("../model/x.h") the compiler cannot refuse.
set(TESSALIN_INCLUDE_ROOTS ${PROJECT_BINARY_DIR}/include-roots)
file(REMOVE_RECURSE ${TESSALIN_INCLUDE_ROOTS})
set(TESSALIN_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/../scripts/check_layers.py)
find_program(PYTHON3 python3 REQUIRED)

# tessalin_stage_root(<root> <own folder> <whole>)
# Makes <root>: a link per folder up to <own folder>, each whole except that a folder with an include/
# folder shows only that, unless it is the own folder and <whole> is set. A sub-folder listed on its
# own (print/pdf) is linked inside a real parent folder unless that parent is linked whole.
function(tessalin_stage_root root own whole)
  set(linked)
  foreach(folder IN LISTS TESSALIN_FOLDERS)
    set(path ${PROJECT_SOURCE_DIR}/${folder})
    if(IS_DIRECTORY ${path})
      list(APPEND linked ${folder})
    endif()
    if(folder STREQUAL own)
      break()
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS linked)
    set(covered FALSE)
    foreach(other IN LISTS linked)
      string(FIND "${folder}" "${other}/" at)
      if(at EQUAL 0)
        set(covered TRUE)
      endif()
    endforeach()
    if(covered)
      continue()
    endif()
    set(path ${PROJECT_SOURCE_DIR}/${folder})
    if(IS_DIRECTORY ${path}/include AND NOT (whole AND folder STREQUAL own))
      file(MAKE_DIRECTORY ${root}/${folder})
      file(CREATE_LINK ${path}/include ${root}/${folder}/include SYMBOLIC)
    else()
      get_filename_component(parent ${root}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${path} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# Build speed (see .ci/run for the figure on two cores). Each library and test program compiles its
# sources in batches (a unity build): the headers and the inline code they share are then compiled once
# per batch instead of once per file. File-local helpers therefore need names no other file of the same
# library or test program uses; a file that includes <fcntl.h>, whose LOCK_WRITE macro clashes with the
# storage interfaces' constant, compiles alone (tessalin_batch finds it). Precompiled headers cost
# more than they saved once the sources were batched: loading one took longer than parsing its headers.
set(TESSALIN_UNITY_BATCH 8)

# tessalin_batch(<target>)
# A batch includes its sources, so GCC takes a type of a source's anonymous namespace for one of an
# included header and warns when a class of that source uses it (a test fixture and its TEST_F): the
# warning says nothing true of batched sources.
function(tessalin_batch target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TESSALIN_UNITY_BATCH})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(src IN LISTS sources)
    if(src MATCHES "\\.cpp$")
      if(NOT IS_ABSOLUTE ${src})
        set(src ${source_dir}/${src})
      endif()
      if(EXISTS ${src})
        file(STRINGS ${src} fcntl REGEX "^#include <fcntl\\.h>")
        if(fcntl)
          set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endif()
    endif()
  endforeach()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# tessalin_own_sources(<var> <patterns>...)
# The files below the current folder matching the patterns, leaving out nested folders that have a
# CMakeLists.txt of their own (print/pdf is its own library inside print/).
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
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # What the library itself sees, and what it shows the libraries, tests and programs above it.
  set(own_root ${TESSALIN_INCLUDE_ROOTS}/${name})
  tessalin_stage_root(${own_root} ${folder} TRUE)
  set(shown_root ${own_root})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    set(shown_root ${TESSALIN_INCLUDE_ROOTS}/${name}-public)
    tessalin_stage_root(${shown_root} ${folder} FALSE)
  endif()
  # The layer check of this folder's files, before they compile.
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${PYTHON3} ${TESSALIN_LAYER_CHECK} --only ${folder} ${PROJECT_SOURCE_DIR} ${TESSALIN_FOLDERS}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${TESSALIN_LAYER_CHECK}
    COMMENT "Checking the includes of ${folder}/ against the layers")
  add_library(${name} STATIC ${sources} ${stamp})
  target_include_directories(${name} PRIVATE ${own_root} INTERFACE ${shown_root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tessalin_batch(${name})
endfunction()

# tessalin_use_mimalloc(<target>)
# The executable allocates with mimalloc instead of the C library: an open job is some hundreds of
# thousands of small blocks, made at open and freed at close, and glibc's allocator took a quarter of
# an open and half of a close on them. Its malloc and free take the C library's place in the whole
# process (Qt's blocks included); programs/allocatoroptions.cpp sets its options before main.
function(tessalin_use_mimalloc target)
  target_link_libraries(${target} PRIVATE mimalloc)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/programs/allocatoroptions.cpp)
endfunction()

# tessalin_all_libraries(<var>): every subsystem library made so far, in the order of
# TESSALIN_FOLDERS and named as tessalin_library names them ("print/pdf" is print_pdf).
function(tessalin_all_libraries var)
  set(libraries)
  foreach(dir IN LISTS TESSALIN_FOLDERS)
    string(REPLACE "/" "_" library ${dir})
    if(TARGET ${library})
      list(APPEND libraries ${library})
    endif()
  endforeach()
  set(${var} ${libraries} PARENT_SCOPE)
endfunction()

# tessalin_tests(<name> [DEPS <targets>...] [PROPERTIES <property> <value>...])
# One GoogleTest executable per tests/<folder>, every test_*.cpp in it. Tests may include what they
# test, private parts too. A `*_main.cpp` is a program of its own that the tests start; the folder's
# CMakeLists.txt builds it. PROPERTIES are set on every test found (a fixture they require).
function(tessalin_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;PROPERTIES" ${ARGN})
  tessalin_own_sources(sources *.cpp *.h)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main Qt5::Test)
  target_compile_definitions(${name} PRIVATE
    TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    TESTS_ROOT_DIR="${PROJECT_SOURCE_DIR}/tests"
    TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  tessalin_batch(${name})
  include(GoogleTest)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES}
    DISCOVERY_TIMEOUT 60)
endfunction()

# tessalin_clang_build(<name> <folder> <option> [<target>])
# A nested clang build of this same tree in build/<folder>, configured with <option> ON, that the
# normal build makes (scripts/test does; scripts/setup builds only the program): <target>, or all of
# that tree. Without clang there is none, and no target <name>.
function(tessalin_clang_build name folder option)
  find_program(CLANGXX clang++)
  find_program(CLANG clang)
  if(NOT CLANGXX OR NOT CLANG)
    return()
  endif()
  include(ExternalProject)
  set(dir ${CMAKE_BINARY_DIR}/${folder})
  set(build_command)
  if(ARGC GREATER 3)
    set(build_command BUILD_COMMAND ${CMAKE_COMMAND} --build ${dir} --target ${ARGV3})
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_GENERATOR Ninja
    # -O1 with line tables only: what sanitizer reports need, at a fraction of the compile time of
    # -O2 -g (these trees are rebuilt from scratch in every CI run).
    CMAKE_ARGS -D${option}=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
               "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
               "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
               -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_C_COMPILER=${CLANG}
    ${build_command}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endfunction()

# tessalin_fails_on_skip(<test>...)
# For CTest entries that run tests no other entry runs (under Xvfb, with a desktop password store,
# as an unprivileged user): a test that skips there fails the entry, where it would otherwise pass
# with the test never run.
function(tessalin_fails_on_skip)
  set_tests_properties(${ARGN} PROPERTIES FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
