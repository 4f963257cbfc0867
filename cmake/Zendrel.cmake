# Helpers that keep each folder's CMakeLists.txt to a few lines.
#
#   zd_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
#     One static library per folder. Headers are included by their path from
#     the project root ("platform/foundation/Value.h"). DEPS lists every
#     library whose headers the folder includes; the layer table
#     (scripts/layers.txt) says which it may list (cmake/Layers.cmake).
#
#   zd_tests(<target> [LABEL <label>] SOURCES ... [DEPS ...] [ENVIRONMENT ...]
#            [LAUNCHER <program>])
#     A gtest executable whose cases CTest discovers. Each case carries the
#     label of the folder whose CMakeLists.txt calls zd_tests, its path with
#     "-" for "/" (screens/compose: screens-compose), so that
#     `ctest -L '^screens-compose$'` runs one folder's tests; a LABEL that
#     differs (a cross-cutting one such as http or ui) is a second label.
#     Test programs are built into ${CMAKE_BINARY_DIR}/tests. With LAUNCHER,
#     each case runs as `<program> <test program> <arguments>` (the keyring
#     tests run inside with-keyring.sh this way).
#
#   zd_resources(<name> <file or folder>...)
#     Copies resources into the bundle's resource folder of the build tree,
#     ${CMAKE_BINARY_DIR}/share/zendrel, where Bundle::main() finds them
#     (share/zendrel beside the program's folder). Folders keep their name
#     ("Smilies.bundle"). Built with `all`; a test target that reads them
#     adds a dependency on <name>_resources.
#
# Test code (test programs and the libraries built from tests/) compiles
# with one precompiled header: gtest and the standard headers tests use most.
# It is built once, by zd_test_pch, and every test target reuses it, so no
# test source parses gtest on its own. ZD_TEST_PCH=OFF turns it off.
#
# Under ccache the tests go without it. Every test object's cache entry
# hangs on the header's bytes, and neither compiler writes the same bytes
# twice: GCC's differ from one build to the next, clang's hold the build
# tree's absolute paths (and CMake passes clang its path through an argument
# ccache leaves as written). A second checkout, such as CI's fresh clone,
# would then miss most test objects. The header saves about a second a test
# source; a cache hit saves the whole compile.

set(zd_test_pch_default ON)
if(CCACHE_PROGRAM)
  set(zd_test_pch_default OFF)
endif()
option(ZD_TEST_PCH "Compile test code with one shared precompiled header" ${zd_test_pch_default})
if(ZD_TEST_PCH)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/zd_test_pch.cpp CONTENT "// Builds the tests' precompiled header.\n")
  add_library(zd_test_pch OBJECT ${CMAKE_BINARY_DIR}/zd_test_pch.cpp)
  target_link_libraries(zd_test_pch PRIVATE GTest::gtest)
  target_precompile_headers(zd_test_pch PRIVATE
    <gtest/gtest.h>
    <algorithm> <atomic> <chrono> <cmath> <cstdlib> <filesystem> <fstream> <functional>
    <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread>
    <vector>)
endif()

# GCC takes a precompiled header only where the macros it looked at are
# defined alike: gtest's thread switch, and _REENTRANT, which the flags of
# the window, keyring and web libraries (-pthread) bring to some targets.
set(ZD_TEST_PCH_DEFINITIONS _REENTRANT GTEST_HAS_PTHREAD=1)
# GCC 12 inlines string copies differently under a precompiled header and
# then reports false out-of-bounds copies and overflows in std::string
# (gone in GCC 13).
if(ZD_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZD_TEST_PCH_OPTIONS -Wno-array-bounds -Wno-stringop-overflow)
endif()
# Clang also records whether -pthread was on, and refuses the header to a
# target that differs: all test code compiles with it (it only adds the
# _REENTRANT that is defined anyway).
if(ZD_TEST_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND ZD_TEST_PCH_OPTIONS -pthread)
endif()
if(ZD_TEST_PCH)
  target_compile_definitions(zd_test_pch PRIVATE ${ZD_TEST_PCH_DEFINITIONS})
  target_compile_options(zd_test_pch PRIVATE ${ZD_TEST_PCH_OPTIONS})
endif()

function(zd_use_test_pch target)
  if(ZD_TEST_PCH)
    target_precompile_headers(${target} REUSE_FROM zd_test_pch)
    target_compile_definitions(${target} PRIVATE ${ZD_TEST_PCH_DEFINITIONS})
    target_compile_options(${target} PRIVATE ${ZD_TEST_PCH_OPTIONS})
  endif()
endfunction()

function(zd_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # A library built only from tests/ (a test server, shared fixtures) is
  # test code and may use what tests may.
  set(kind TEST)
  foreach(source IN LISTS ARG_SOURCES)
    if(NOT source MATCHES "^tests/")
      set(kind LIBRARY)
    endif()
  endforeach()
  zd_note_layer(${target} ${kind})
  if(kind STREQUAL TEST)
    zd_use_test_pch(${target})
  endif()
endfunction()

# A test's time limit is a safety net for a test that hangs, far above what
# the sanitizer build needs on a loaded two-core machine: tests wait on
# conditions, never on a clock, so a generous limit costs a passing run
# nothing. One gtest case; a shell test that starts programs several times.
set(ZD_TEST_TIMEOUT 300)
set(ZD_SHELL_TEST_TIMEOUT 600)

# The sanitized build's settings for the test programs, built once.
if(ZD_SANITIZE OR ZD_FUZZ)
  add_library(zd_test_sanitizer_options OBJECT
    ${PROJECT_SOURCE_DIR}/platform/foundation/tests/support/SanitizerOptions.cpp)
endif()

function(zd_tests target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;LAUNCHER" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(TARGET zd_test_sanitizer_options)
    target_link_libraries(${target} PRIVATE zd_test_sanitizer_options)
  endif()
  # Every test program sits one folder below the build root, as the program
  # does, so that it finds the bundle's resources in share/zendrel however
  # deep its source folder is.
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  zd_note_layer(${target} TEST)
  zd_use_test_pch(${target})
  if(ARG_LAUNCHER)
    # Test discovery honours a launcher on the test program's target only:
    # TEST_LAUNCHER where CMake has it, the target's emulator before that.
    # Either way it belongs to this target alone, never to the folder.
    if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.29)
      set_target_properties(${target} PROPERTIES TEST_LAUNCHER ${ARG_LAUNCHER})
    else()
      set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${ARG_LAUNCHER})
    endif()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${ZD_TEST_TIMEOUT})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "-" labels "${folder}")
  if(ARG_LABEL AND NOT ARG_LABEL STREQUAL labels)
    list(APPEND labels ${ARG_LABEL})
  endif()
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  # Tests never touch the user's own settings, documents or caches.
  list(APPEND props ENVIRONMENT_MODIFICATION "ZENDREL_HOME=set:${CMAKE_BINARY_DIR}/test-home")
  # Listing a program's tests starts its display wrapper where it has one,
  # which takes more than the default five seconds under the sanitizers on
  # a busy machine, and a timed-out listing stops the whole ctest run.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    TEST_LIST ${target}_TESTS
    PROPERTIES ${props})
  # Discovery flattens a list among its PROPERTIES, so two labels would
  # become a label and a stray property name: the labels are set by a file
  # CTest reads after the discovered tests.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(CONFIGURE OUTPUT ${labels_file} @ONLY CONTENT
    "if(@target@_TESTS)\n  set_tests_properties(\${@target@_TESTS} PROPERTIES LABELS \"@labels@\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

function(zd_resources name)
  set(destination ${CMAKE_BINARY_DIR}/share/zendrel)
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${destination})
  foreach(item IN LISTS ARGN)
    get_filename_component(path ${item} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(leaf ${path} NAME)
    if(IS_DIRECTORY ${path})
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${path} ${destination}/${leaf})
    else()
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${path} ${destination}/${leaf})
    endif()
  endforeach()
  add_custom_target(${name}_resources ALL ${commands} VERBATIM)
  # Resources only tests load (all under tests/) stay out of the program.
  foreach(item IN LISTS ARGN)
    if(NOT item MATCHES "^tests/")
      zd_program_resource(${name}_resources)
      break()
    endif()
  endforeach()
endfunction()

# A target that puts something the program loads into share/zendrel. The
# program depends on every one (zd_program_needs_resources), so building it
# alone builds its artwork too.
function(zd_program_resource target)
  set_property(GLOBAL APPEND PROPERTY ZD_PROGRAM_RESOURCES ${target})
endfunction()

# Makes the target depend on every program resource, those of folders
# configured after it included: the list is read when configuring ends.
function(zd_program_needs_resources target)
  # A deferred call reads its arguments when it runs: the name goes in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL zd_depend_on_program_resources [[${target}]])")
endfunction()

function(zd_depend_on_program_resources target)
  get_property(resources GLOBAL PROPERTY ZD_PROGRAM_RESOURCES)
  add_dependencies(${target} ${resources})
endfunction()
