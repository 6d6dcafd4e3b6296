# Helpers every folder's CMakeLists.txt uses; the build-wide switches they read are set in the top
# CMakeLists.txt (ORVANE_SHARED, ORVANE_UNITY, ORVANE_WERROR, ORVANE_SANITIZE).

# Warnings for the project's own targets; errors where CI asks for them.
function(orvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ORVANE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a combined unit every source is an included file, where GCC takes a class with a member
    # or base from the anonymous namespace (a test fixture, say) for a header's mistake.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The class library's controls add Create overloads beside the window's, as it is meant to.
    target_compile_options(${target} PRIVATE -Wno-overloaded-virtual)
  endif()
  if(ORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# orvane_library(<target> [DEPS <libs...>])
# A library from the folder's src/**/*.cpp with include/ as its public headers. Platform and
# subsystem libraries are shared objects in bin/, so that a program, Grabcore.so and the plug-ins
# share one kernel and one window system per process.
function(orvane_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT _sources)
    # A folder whose sources are still to come builds as an empty library.
    set(_sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_sources} "")
  endif()
  if(ORVANE_SHARED)
    add_library(${target} SHARED ${_sources})
  else()
    add_library(${target} STATIC ${_sources})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  orvane_warnings(${target})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# Test sources are built for speed of building, not of running. In the sanitizer build the test
# code itself is not instrumented: the libraries it drives are.
function(orvane_test_options target)
  orvane_warnings(${target})
  target_compile_options(${target} PRIVATE -O1)
  if(ORVANE_DEBUG_INFO)
    target_compile_options(${target} PRIVATE -g1)
  endif()
  if(ORVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# orvane_test(<target> [DEPS <libs...>] [SHARDS <n>] [EXCLUDE <subfolders...>] [SOURCES <files...>])
# One GoogleTest program from every *.cpp of the folder and its subfolders (but the EXCLUDE ones,
# which hold sources of other targets) and the SOURCES given. CTest runs it as a few shards
# (processes that each run a share of its tests) rather than one process per test; a failing or
# hanging test is named in the shard's output.
# Each build lists its test programs' objects in <build>/test-objects/<target>.txt. A build given
# ORVANE_TEST_OBJECTS (the sanitizer build, given the plain one) compiles no test code: it links
# those objects against its own libraries. So the test code must not depend on how it was compiled
# (support/TestBuild.h asks the running process), and a target's sources are all given here.
function(orvane_test target)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS;EXCLUDE;SOURCES" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_folder IN LISTS ARG_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${_folder}/")
  endforeach()
  if(NOT _sources)
    return()  # the folder's tests are still to come
  endif()
  if(ORVANE_TEST_OBJECTS)
    set(_list ${ORVANE_TEST_OBJECTS}/test-objects/${target}.txt)
    if(NOT EXISTS ${_list})
      message(FATAL_ERROR "${_list} is missing: configure the build of ORVANE_TEST_OBJECTS first")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list})
    file(STRINGS ${_list} _objects)
    add_executable(${target} ${_objects})
    set_target_properties(${target} PROPERTIES ORVANE_LINKED_OBJECTS ON)
  else()
    add_executable(${target} ${_sources} ${ARG_SOURCES})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-objects/${target}.txt
         CONTENT "$<JOIN:$<TARGET_OBJECTS:${target}>,\n>\n")
  endif()
  orvane_test_options(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} orvane_testmain GTest::gtest Threads::Threads)
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS ${ORVANE_TEST_SHARDS})
  endif()
  math(EXPR _last "${ARG_SHARDS} - 1")
  foreach(_shard RANGE ${_last})
    math(EXPR _number "${_shard} + 1")
    set(_name ${target}.${_number}of${ARG_SHARDS})
    add_test(NAME ${_name} COMMAND ${target})
    set_tests_properties(${_name} PROPERTIES
      ENVIRONMENT "ORVANE_HEADLESS=1;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${_shard}"
      TIMEOUT ${ORVANE_SHARD_TIMEOUT} LABELS "${target}")
  endforeach()
endfunction()

# orvane_program(<target> <sources...>): a demo or tool program built from the project's libraries.
# Programs may show windows, so the display presenter and the display's hot keys are built with
# them.
function(orvane_program target)
  add_executable(${target} ${ARGN})
  orvane_warnings(${target})
  foreach(_module orvane_user_sdl orvane_user_x11)
    if(TARGET ${_module})
      add_dependencies(${target} ${_module})
    endif()
  endforeach()
endfunction()

# orvane_fuzz(<name> <source> [DEPS <libs...>]): a libFuzzer target fuzz_<name> (ORVANE_FUZZ builds).
# Run it as: build/bin/fuzz_<name> -max_total_time=300 [corpus folder]
function(orvane_fuzz name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${source})
  orvane_warnings(fuzz_${name})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
