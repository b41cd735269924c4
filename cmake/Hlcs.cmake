# Helpers shared by the build files of every folder.

# hlcs_glob_sources(VAR dir...) - the C++ sources below the given folders.
function(hlcs_glob_sources var)
  set(out)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND out ${found})
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# hlcs_no_undefined(target) - a shared object must resolve every symbol at link time.
# Sanitizer builds leave the runtime to the executable, so the check is off there.
function(hlcs_no_undefined target)
  if(NOT HLCS_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# hlcs_add_module(target OUTPUT_NAME name SOURCES ... [SYSTEM]) - a driver module (a
# deliverable or a stand-in) built as a shared object under its Windows file
# name into the common module folder; with SYSTEM into its System32 subfolder,
# whose modules printer installation puts in the system directory.
function(hlcs_add_module target)
  cmake_parse_arguments(M "SYSTEM" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${M_SOURCES})
  set(dir ${HLCS_MODULE_DIR})
  if(M_SYSTEM)
    set(dir ${HLCS_MODULE_DIR}/System32)
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ""
    OUTPUT_NAME ${M_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${dir})
  target_link_libraries(${target} PRIVATE hlcsplat ${M_LIBS})
  hlcs_no_undefined(${target})
endfunction()

# The reason a test gives when it skips under the address sanitizer because it limits the address space (a memory
# sweep of a command): such tests run only in the optimised build, under the ctest label address_space, and the
# target address_space_tests builds the test programs that hold them.
set(HLCS_ADDRESS_SPACE_REASON "the address sanitizer cannot run within a limit of address space")

# hlcs_address_space_tests(VAR src...) - the tests of the sources that skip for that reason, as a GoogleTest filter
# ("Suite.Name:Suite.Name"): each is the TEST or TEST_F whose body gives the reason.
function(hlcs_address_space_tests var)
  set(found)
  foreach(src ${ARGN})
    file(STRINGS ${src} lines REGEX "^TEST(_F)?\\(|${HLCS_ADDRESS_SPACE_REASON}")
    set(test)
    foreach(line IN LISTS lines)
      if(line MATCHES "^TEST(_F)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)")
        set(test "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
      elseif(test)
        list(APPEND found ${test})
        set(test)
      endif()
    endforeach()
  endforeach()
  list(JOIN found ":" filter)
  set(${var} "${filter}" PARENT_SCOPE)
endfunction()

# hlcs_add_test_dir(name dir LIBS ...) - one GoogleTest program for every test
# source below dir, each test registered with CTest (those that limit the address space with the label
# address_space).
function(hlcs_add_test_dir name dir)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  if(NOT HLCS_TESTS)
    # Still defined, so the rules that refer to it hold; built only when asked for by name.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE hlcs_test_support GTest::gtest ${T_LIBS})
  # A test program's own sources are compiled lightly: the libraries under test keep their optimisation, and
  # optimising the expanded assertions costs a third of the test sources' compile time in an optimised build and
  # half of it in the sanitized one.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-Og>)
  if(HLCS_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(HLCS_TESTS)
    set(environment "HLCS_MODULE_DIR=${HLCS_MODULE_DIR};HLCS_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    hlcs_address_space_tests(limited ${srcs})
    if(limited)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${limited}" PROPERTIES ENVIRONMENT "${environment}")
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${limited}"
        PROPERTIES LABELS address_space ENVIRONMENT "${environment}")
      if(NOT TARGET address_space_tests)
        add_custom_target(address_space_tests)
      endif()
      add_dependencies(address_space_tests ${name})
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endif()
endfunction()

# hlcs_add_fuzzer(name SOURCES ... LIBS ... [CORPUS dir]) - a libFuzzer target,
# also run briefly as a test.
function(hlcs_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/fuzz_process.cpp)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS} hlcsplat)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
  file(MAKE_DIRECTORY ${work})
  set(args -max_total_time=${HLCS_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 ${work})
  if(F_CORPUS)
    list(APPEND args ${F_CORPUS})
  endif()
  add_test(NAME fuzz.${name} COMMAND ${name} ${args})
  set_tests_properties(fuzz.${name} PROPERTIES
    ENVIRONMENT "HLCS_MODULE_DIR=${HLCS_MODULE_DIR};HLCS_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/HlcsResources.cmake)

# hlcs_build_targets(VAR) - every compiled target of the project, walking its folders.
function(hlcs_build_targets var)
  set(out)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        list(APPEND out ${target})
      endif()
    endforeach()
  endwhile()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# hlcs_instrument_for_fuzzing() - the code under test (every library and module of src/ and tools/) carries
# libFuzzer's coverage instrumentation, so that the fuzz targets that link or load it are guided inside it. The
# libraries are compiled once: the tests link the same objects (without a fuzzer the coverage hooks do nothing).
function(hlcs_instrument_for_fuzzing)
  hlcs_build_targets(targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(type STREQUAL "EXECUTABLE" OR dir MATCHES "/tools/hlcsrc$")
      continue()
    endif()
    if(dir MATCHES "^${PROJECT_SOURCE_DIR}/(src|tools)(/|$)")
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
endfunction()

# hlcs_precompile_headers() - every C++ target with enough sources gets the common standard
# headers (and GoogleTest for test programs) as a precompiled header: parsing them once per
# target instead of once per source halves a clean sanitizer build with clang. Small targets
# would spend more on the header than they save. Off by default with gcc, whose 80 MB header
# is read whole by every source: measured, it saved no user time and tripled system time.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  option(HLCS_PCH "Precompile the common headers of the larger targets" ON)
else()
  option(HLCS_PCH "Precompile the common headers of the larger targets" OFF)
endif()
set(HLCS_PCH_MIN_SOURCES 6)
function(hlcs_precompile_headers)
  if(NOT HLCS_PCH)
    return()
  endif()
  hlcs_build_targets(targets)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS HLCS_PCH_MIN_SOURCES)
      continue()
    endif()
    set(headers ${PROJECT_SOURCE_DIR}/cmake/pch/std.h)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(libs MATCHES "GTest::")
      list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # A time stamp in the header would make every cached object of the target miss.
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endforeach()
endfunction()
