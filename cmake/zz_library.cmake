# zz_library(NAME DIR deps... [TEST_DEPS deps...])
# Builds every *.cc in DIR (not recursive, except *_test.cc and main.cc) into the static
# library NAME. Test helpers live in DIR/testing and build into NAME_testing, which only
# tests, fuzz targets and benchmarks link; it links the TEST_DEPS (the testing libraries
# of the layers below that its helpers build on). Every *_test.cc of DIR and of
# DIR/testing (the helpers' own tests) builds into NAME_tests, registered with CTest,
# linking NAME, NAME_testing and the TEST_DEPS. Each NAME is recorded in the global
# property ZZ_PRODUCT_LIBRARIES, which the check for test code in the product reads.
# With BUILD_TESTING off only NAME is built.
# Every library includes from src/, so that a header is named by its layer path.
function(zz_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "TEST_DEPS")
  set(deps ${arg_UNPARSED_ARGUMENTS})
  file(GLOB all_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cc)
  set(sources "")
  set(tests "")
  foreach(f IN LISTS all_sources)
    get_filename_component(base ${f} NAME)
    if(base MATCHES "_test\\.cc$")
      list(APPEND tests ${f})
    elseif(NOT base STREQUAL "main.cc")
      list(APPEND sources ${f})
    endif()
  endforeach()
  zz_static_or_interface(${name} "${sources}" ${deps})
  set_property(GLOBAL APPEND PROPERTY ZZ_PRODUCT_LIBRARIES ${name})

  # Without the tests (BUILD_TESTING off) neither helpers nor tests are built, and
  # GoogleTest is not needed.
  if(NOT BUILD_TESTING)
    return()
  endif()
  set(test_libs ${name})
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/testing)
    file(GLOB testing_all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/testing/*.cc)
    set(testing_sources "")
    foreach(f IN LISTS testing_all)
      if(f MATCHES "_test\\.cc$")
        list(APPEND tests ${f})
      else()
        list(APPEND testing_sources ${f})
      endif()
    endforeach()
    zz_static_or_interface(${name}_testing "${testing_sources}" ${name} ${arg_TEST_DEPS}
                           GTest::gmock GTest::gtest)
    if(testing_sources)
      zz_test_build_options(${name}_testing)
    endif()
    list(APPEND test_libs ${name}_testing)
  endif()

  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${test_libs} ${arg_TEST_DEPS}
                          GTest::gmock GTest::gtest_main)
    zz_test_build_options(${name}_tests)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# A static library of `sources` with public `deps`, or an interface library when there
# are no sources (header-only).
function(zz_static_or_interface name sources)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# Test code is compiled for a short build, not for speed (most of a build's time went into
# test code): GoogleTest and GoogleMock are precompiled once for every test target, and
# the optimiser runs lightly.
function(zz_test_build_options target)
  if(NOT TARGET zz_test_pch)
    file(WRITE ${PROJECT_BINARY_DIR}/zz_test_pch.cc "")
    add_library(zz_test_pch OBJECT ${PROJECT_BINARY_DIR}/zz_test_pch.cc)
    target_link_libraries(zz_test_pch PRIVATE GTest::gmock GTest::gtest)
    target_precompile_headers(zz_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    zz_test_optimisation(zz_test_pch)
  endif()
  target_precompile_headers(${target} REUSE_FROM zz_test_pch)
  zz_test_optimisation(${target})
endfunction()

function(zz_test_optimisation target)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()
