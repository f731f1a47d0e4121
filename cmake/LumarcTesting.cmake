include(GoogleTest)

# lumarc_add_test_target(<name> [OWN_MAIN] SOURCES ... LIBRARIES ... [ENVIRONMENT VAR=value ...]
#                        [UNSET VAR ...])
# Declares a GoogleTest executable and registers its cases with ctest. The environment is set here,
# never in test code, so every case starts from the same known state; UNSET names variables removed from
# it. OWN_MAIN: the sources bring their own main() (one that creates the Qt application object first)
# instead of GoogleTest's.
function(lumarc_add_test_target name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBRARIES;ENVIRONMENT;UNSET" ${ARGN})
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
    TEST_LIST ${name}_TESTS)
  # The environment is set by a script that ctest runs after it has read the discovered tests: passed through
  # gtest_discover_tests' PROPERTIES, a list of several variables is split into separate arguments and only
  # the first variable arrives.
  set(removed "")
  foreach(variable IN LISTS ARG_UNSET)
    list(APPEND removed "${variable}=unset:")
  endforeach()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${script}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]\n"
    "    ENVIRONMENT_MODIFICATION [==[${removed}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# lumarc_add_layering_test(<name> PART <folder below Sources> LAYERS <lowest level> <next level> ...
#                          [NEVER_INCLUDES <regular expression>])
# Declares a ctest case that fails when a file of the part breaks its layer order (cmake/CheckLayers.cmake).
# A level naming several folders ("UserLevel MCP Plugins") holds folders that never include each other.
function(lumarc_add_layering_test name)
  cmake_parse_arguments(ARG "" "PART;NEVER_INCLUDES" "LAYERS" ${ARGN})
  list(JOIN ARG_LAYERS "," layers)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DSOURCES=${CMAKE_CURRENT_SOURCE_DIR}/Sources -DPART=${ARG_PART}
            "-DLAYERS=${layers}" "-DNEVER_INCLUDES=${ARG_NEVER_INCLUDES}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckLayers.cmake)
endfunction()
