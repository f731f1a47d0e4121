include(GoogleTest)

# lumarc_add_test_target(<name> [OWN_MAIN] SOURCES ... LIBRARIES ... [ENVIRONMENT VAR=value ...])
# Declares a GoogleTest executable and registers its cases with ctest. The environment is set here,
# never in test code, so every case starts from the same known state. OWN_MAIN: the sources bring their
# own main() (one that creates the Qt application object first) instead of GoogleTest's.
function(lumarc_add_test_target name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Tests)
  # Programs a test writes and runs (stand-ins for outside programs) live in the build tree, which is never
  # mounted noexec the way a temporary folder can be.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch)
  target_compile_definitions(${name} PRIVATE
    LUMARC_TEST_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcCoreTests/Fixtures"
    LUMARC_TEST_SCRATCH_DIR="${CMAKE_BINARY_DIR}/test-scratch")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
