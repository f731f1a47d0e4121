# The program: the window over the application model. `make run` builds and starts it. `cmake --install`
# lays out an install folder of its own: the program in <prefix>/bin, where the updater expects it; the
# core's built-in resources in <prefix>/share/lumarc/Resources/Core, where the program looks beside itself;
# the package's helper folder <prefix>/libexec/lumarc, where a packager puts the companion MCP program
# (libexec/lumarc/lumarc); and, last, the record of what it installed, which the updater checks before it
# replaces the folder (nothing else may lie in it) and writes anew for every build it puts in place.

add_executable(lumarc ${CMAKE_CURRENT_SOURCE_DIR}/Sources/LumarcApp/main.cpp)
target_link_libraries(lumarc PRIVATE LumarcAppViews)
install(TARGETS lumarc RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/Resources/Core/ DESTINATION share/lumarc/Resources/Core)
install(DIRECTORY DESTINATION libexec/lumarc)
install(CODE [[
  set(lumarc_record "share/lumarc/install-manifest.txt")
  set(lumarc_lines "libexec/lumarc\n${lumarc_record}\n")
  foreach(lumarc_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    foreach(lumarc_base IN ITEMS "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/" "${CMAKE_INSTALL_PREFIX}/")
      string(LENGTH "${lumarc_base}" lumarc_length)
      string(SUBSTRING "${lumarc_file}" 0 ${lumarc_length} lumarc_head)
      if(lumarc_head STREQUAL lumarc_base)
        string(SUBSTRING "${lumarc_file}" ${lumarc_length} -1 lumarc_relative)
        string(APPEND lumarc_lines "${lumarc_relative}\n")
        break()
      endif()
    endforeach()
  endforeach()
  message(STATUS "Recording what was installed: ${lumarc_record}")
  file(WRITE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${lumarc_record}" "${lumarc_lines}")
]])

# The real program on a virtual X display, in a home of its own: it paints its first frame, and a second
# launch is refused with its message and a non-zero status while the first keeps running; a launch whose
# data root cannot be made is refused and changes nothing.
foreach(scenario single-instance blocked-data-root)
  add_test(NAME RealProgram.${scenario}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcAppViewsTests/RealProgram/real-program.sh
            $<TARGET_FILE:lumarc> ${scenario})
  set_tests_properties(RealProgram.${scenario} PROPERTIES TIMEOUT 90)
endforeach()
