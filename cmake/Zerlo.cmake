# Helpers shared by every folder of the build.

# Warnings for our own targets; errors with ZERLO_WERROR.
function(zerlo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter $<$<BOOL:${ZERLO_WERROR}>:-Werror>)
  # GCC 12 alone warns -Wrestrict inside libstdc++'s own string code (the
  # memcpy of char_traits::copy) when a text is put in front of a string
  # ("." + std::to_string(n), s.insert(0, "n")) and the optimiser inlines it:
  # a known false positive of that compiler series (GCC bugs 105329, 105651),
  # not a copy of ours. Off for that compiler only; every other warning stays.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# Is the folder REL (relative to the source root) part of this build?
# With ZERLO_COMPONENTS empty every folder is. Otherwise a folder is part of it
# when it lies inside a listed component or is on the way to one; the
# folders tests/, bench/ and fuzz/ mirror the source folders.
function(zerlo_folder_selected rel out)
  if(ZERLO_COMPONENTS STREQUAL "")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "^(tests|bench|fuzz)(/|$)" "" stripped "${rel}")
  if(stripped STREQUAL "" OR rel STREQUAL "tests/support" OR rel MATCHES "^tests/support/")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(c IN LISTS ZERLO_COMPONENTS ITEMS platform)
    string(FIND "${stripped}/" "${c}/" at_c)
    string(FIND "${c}/" "${stripped}/" at_s)
    if(at_c EQUAL 0 OR at_s EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(zerlo_add_tree rel)
  set(dir ${CMAKE_SOURCE_DIR}/${rel})
  if(NOT IS_DIRECTORY ${dir})
    return()
  endif()
  zerlo_folder_selected("${rel}" selected)
  if(NOT selected)
    return()
  endif()
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/${rel})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${child})
      zerlo_add_tree(${child})
    endif()
  endforeach()
endfunction()

# A library that the system loads by name: a shared library without the "lib"
# prefix (OUTPUT_NAME ObelTool gives bin/ObelTool.so), hidden visibility so that
# only the extern "C" operations marked ZERLO_EXPORT are seen. A linker version
# script (cmake/loadable.map) also keeps every C++ symbol local that hidden
# visibility cannot reach (standard library template instances, code of static
# libraries built without it). The library is listed in the global property
# ZERLO_LOADABLE_LIBRARIES; a test compares each one's exports with the
# ZERLO_EXPORT definitions of its SOURCES.
#   zerlo_loadable_library(target OUTPUT_NAME name SOURCES ... LIBS ...)
set(ZERLO_LOADABLE_MAP ${CMAKE_CURRENT_LIST_DIR}/loadable.map)
function(zerlo_loadable_library target)
  cmake_parse_arguments(A "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${A_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${ZERLO_LOADABLE_MAP}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZERLO_LOADABLE_MAP})
  set_property(GLOBAL APPEND PROPERTY ZERLO_LOADABLE_LIBRARIES ${target})
  zerlo_warnings(${target})
endfunction()

# A GoogleTest executable registered with CTest.
#   zerlo_test(name SOURCES ... LIBS ... [CORE] [QT] [SANITIZE] [TIMEOUT seconds])
# CORE marks tests of the core (no windows), SANITIZE tests with windows that
# also run under the sanitizers (the drawing backend, the canvas, Zerlo driven
# by the acceptance and process tests): the sanitizer build (`asan` preset,
# target `sanitize_all`) builds exactly the tests labelled `core` or
# `sanitize` (with the program directory they start and load) and runs them.
# QT tests run with the offscreen platform and without the leak checker
# (Qt's own allocations that live to the end would be reported); so do
# LOADS_QT tests, core tests that load deliverables linking Qt (what Qt
# allocated in a library unloaded since cannot be told from a leak).
function(zerlo_test name)
  cmake_parse_arguments(A "CORE;QT;SANITIZE;LOADS_QT" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(A_QT AND NOT ZERLO_WITH_QT)
    return()
  endif()
  if(NOT ZERLO_TESTS)
    # Defined but neither built nor registered, so that folders may still set
    # properties on it.
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test process gets an endpoint directory of its own (tests run in
  # parallel, one per process: sockets, id files and program instance numbers
  # of one never meet another's).
  if(NOT TARGET zerlo_test_runtime_dir)
    add_library(zerlo_test_runtime_dir OBJECT ${CMAKE_SOURCE_DIR}/tests/support/private_runtime_dir.cpp)
    target_link_libraries(zerlo_test_runtime_dir PRIVATE GTest::gtest)
  endif()
  target_link_libraries(${name} PRIVATE zerlo_test_runtime_dir)
  # Test code carries line tables only (a failure's stack still names file and
  # line) and is not optimised, whatever the code it tests is: the test
  # sources are the greater part of what is compiled, and optimising them
  # costs half as much time again (-O1: +50%, -O2 and full debug information
  # more) while they only call the code under test.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-g1> $<$<CONFIG:RelWithDebInfo>:-O0 -g1>)
  # In a sanitizer build the sanitizers watch the code under test (the
  # libraries and programs, built with them); the test code itself is built
  # without, as the test framework's own library is: instrumenting it doubles
  # its compile time and finds nothing in the code the tests are about.
  # Test sources of one program are compiled together (a unity build: a
  # handful of sources a translation unit), since most of a test object's
  # compile time goes into parsing the same GoogleTest, Qt and project headers.
  # Sources keep their file-local helpers apart (names in anonymous namespaces
  # are distinct a file, or live in a namespace of the file's own). A source
  # that carries compile options of its own is compiled alone (CMake leaves it
  # out of the unity sources).
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZERLO_TEST_UNITY_BATCH})
  # GCC takes every source but the unity source for a header and warns that a
  # test class derives from a fixture of the file's anonymous namespace; in a
  # source of its own, as here, that is what a file-local fixture is.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    set(all_tests TRUE)
    foreach(src IN LISTS A_SOURCES)
      get_filename_component(full "${src}" ABSOLUTE)
      if(NOT full MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
        set(all_tests FALSE)
      endif()
    endforeach()
    if(all_tests)
      # The whole program is test code: the option goes on the target, so its
      # sources still merge.
      target_compile_options(${name} PRIVATE -fno-sanitize=all)
    else()
      foreach(src IN LISTS A_SOURCES)
        get_filename_component(full "${src}" ABSOLUTE)
        if(full MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
          set_property(SOURCE "${src}" APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=all)
        endif()
      endforeach()
    endif()
  endif()
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${ZERLO_BIN_DIR}")
  target_compile_definitions(${name} PRIVATE
    ZERLO_BIN_DIR="${ZERLO_BIN_DIR}"
    ZERLO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  zerlo_warnings(${name})
  # One label a test (the discovered tests' properties take no lists): core,
  # else sanitize, else qt.
  set(label "")
  if(A_CORE)
    set(label core)
  elseif(A_SANITIZE)
    set(label sanitize)
  elseif(A_QT)
    set(label qt)
  endif()
  if(A_CORE OR A_SANITIZE)
    add_dependencies(sanitize_all ${name})
  else()
    add_dependencies(dev_ci_all ${name})
  endif()
  # Name and value pairs, none of them empty (an empty value would be dropped
  # and shift the pairs).
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(properties TIMEOUT ${A_TIMEOUT})
  if(label)
    list(APPEND properties LABELS ${label})
  endif()
  if(A_QT)
    list(APPEND properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(A_QT OR A_LOADS_QT)
    list(APPEND properties ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# A libFuzzer target, built only with ZERLO_FUZZ=ON and clang. CI runs each
# briefly through the ctest label "fuzz", from its seed corpus:
#   fuzz/corpus/<name>/   small inputs kept in the repository (when present);
#   SEEDS folders         real files of the source tree (sample projects, target
#                         texts, ...) or files the build writes; a folder in the
#                         build tree is used when the SEED_TARGETS that write
#                         it are part of the build.
# New inputs go to build-fuzz/fuzz/corpus/<name>/, the first folder given.
#   zerlo_fuzz(name SOURCES ... LIBS ... [SECONDS n] [SEEDS dir ...] [SEED_TARGETS t ...])
function(zerlo_fuzz name)
  cmake_parse_arguments(A "" "SECONDS" "SOURCES;LIBS;SEEDS;SEED_TARGETS" ${ARGN})
  if(NOT ZERLO_FUZZ)
    return()
  endif()
  if(NOT A_SECONDS)
    set(A_SECONDS 5)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz BUILD_RPATH "${ZERLO_BIN_DIR}")
  add_dependencies(fuzz_all ${name})
  set(built TRUE)
  foreach(t IN LISTS A_SEED_TARGETS)
    if(TARGET ${t})
      add_dependencies(${name} ${t})
    else()
      set(built FALSE)
    endif()
  endforeach()
  set(work ${CMAKE_BINARY_DIR}/fuzz/corpus/${name})
  file(MAKE_DIRECTORY ${work})
  set(seeds)
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    list(APPEND seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  foreach(d IN LISTS A_SEEDS)
    string(FIND "${d}" "${CMAKE_BINARY_DIR}/" in_build)
    if(in_build EQUAL 0)
      if(built)
        list(APPEND seeds ${d})
      endif()
    elseif(IS_DIRECTORY ${d})
      list(APPEND seeds ${d})
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${A_SECONDS} -rss_limit_mb=2048 -timeout=60
           ${work} ${seeds}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# A program of the fuzz build that writes seed inputs with the project's own
# writers into build-fuzz/fuzz/seeds/<target>/; the target <name>_run runs it
# (name it in SEED_TARGETS of the fuzz targets that use the folders).
#   zerlo_fuzz_seed_writer(name SOURCES ... LIBS ...)
set(ZERLO_FUZZ_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds)
function(zerlo_fuzz_seed_writer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZERLO_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz BUILD_RPATH "${ZERLO_BIN_DIR}")
  set(stamp ${ZERLO_FUZZ_SEEDS}/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:${name}> ${ZERLO_FUZZ_SEEDS}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${name} VERBATIM)
  add_custom_target(${name}_run DEPENDS ${stamp})
endfunction()

# A benchmark program (Google Benchmark or a small timing program). Benchmarks
# print their figures; they never fail the build or the tests.
#   zerlo_bench(name SOURCES ... LIBS ... [GBENCH])
function(zerlo_bench name)
  cmake_parse_arguments(A "GBENCH" "" "SOURCES;LIBS" ${ARGN})
  if(A_GBENCH AND NOT TARGET benchmark::benchmark)
    return()
  endif()
  if(NOT ZERLO_BENCH)
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  add_dependencies(dev_ci_all ${name})
  if(A_GBENCH)
    target_link_libraries(${name} PRIVATE benchmark::benchmark)
  endif()
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench BUILD_RPATH "${ZERLO_BIN_DIR}")
  zerlo_warnings(${name})
endfunction()

# Copies a data or settings file into the program directory at build time,
# again whenever the source changes (a copy changed at run time is kept until
# then).
function(zerlo_bin_file target src)
  get_filename_component(name ${src} NAME)
  set(out ${ZERLO_BIN_DIR}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}
    DEPENDS ${src} VERBATIM)
  string(MAKE_C_IDENTIFIER "binfile_${name}" t)
  if(NOT TARGET ${t})
    add_custom_target(${t} ALL DEPENDS ${out})
  endif()
  add_dependencies(${target} ${t})
endfunction()
