# The program: the window over the application model. `make run` builds and starts it; `cmake --install`
# puts it in <prefix>/bin, where the updater expects it (its resources travel inside it).

add_executable(lumarc ${CMAKE_CURRENT_SOURCE_DIR}/Sources/LumarcApp/main.cpp)
target_link_libraries(lumarc PRIVATE LumarcAppViews)
install(TARGETS lumarc RUNTIME DESTINATION bin)

# The real program on a virtual X display, in a home of its own: it paints its first frame, and a second
# launch is refused with its message and a non-zero status while the first keeps running; a launch whose
# data root cannot be made is refused and changes nothing.
foreach(scenario single-instance blocked-data-root)
  add_test(NAME RealProgram.${scenario}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcAppViewsTests/RealProgram/real-program.sh
            $<TARGET_FILE:lumarc> ${scenario})
  set_tests_properties(RealProgram.${scenario} PROPERTIES TIMEOUT 90)
endforeach()
