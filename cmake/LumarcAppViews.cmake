# The window's views: the design system, the shared components and the navigation, on Qt Widgets and Qt Svg
# over the application model; Qt D-Bus asks the file manager to show a file. The symbol images travel inside the library as a Qt resource (":/App/icons").

find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Svg DBus)

file(GLOB_RECURSE LUMARC_APP_VIEW_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/Sources/LumarcApp/Views/*.cpp)
add_library(LumarcAppViews STATIC ${LUMARC_APP_VIEW_SOURCES})
set_target_properties(LumarcAppViews PROPERTIES AUTOMOC ON)
target_link_libraries(LumarcAppViews PUBLIC LumarcAppModel Qt6::Widgets Qt6::Svg Qt6::DBus)

file(GLOB LUMARC_APP_ICONS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Resources/App/icons/*.svg)
# A resource is found by its symbol name; the few files named otherwise carry that name as their alias.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/Resources/App/icons/puzzle.extension.svg
  PROPERTIES QT_RESOURCE_ALIAS puzzlepiece.extension.svg)
# Symbol registers the resource by this name.
qt_add_resources(LumarcAppViews "LumarcAppViews"
  PREFIX "/App/icons"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/Resources/App/icons
  FILES ${LUMARC_APP_ICONS})
# Images drawn in their own colours (the logo); BrandHeader registers them by this name.
qt_add_resources(LumarcAppViews "LumarcAppViewsImages"
  PREFIX "/App/images"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/Resources/App/images
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/Resources/App/images/OmbrelLogo.svg)

# The design system lowest, the shared components on it, the pages and sheets side by side (what two of them
# share lives in the components or the design system), the window on top: only it includes pages and sheets.
lumarc_add_layering_test(AppViewsLayering PART LumarcApp/Views
  LAYERS DesignSystem Components
         "AIAccess MCP Plans Plugins PresetSelection Presets Projects Settings Sidebar Skills Sources Templates UserLevel"
         Window)

# The view tests run in a QApplication on the offscreen platform, in Fusion with the application's own
# palette and font; a platform theme or style chosen by the machine must not change what they draw. The
# platform offers two screens (TestSupport/screens.json): a wide one, and beside it the smallest the window is
# made for, 1080 x 700.
file(GLOB_RECURSE LUMARC_APP_VIEW_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcAppViewsTests/*.cpp)
# The window's update test runs the real updater against the model tests' loopback HTTPS server.
list(APPEND LUMARC_APP_VIEW_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcAppTests/TestSupport/LoopbackHttpsServer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcAppTests/TestSupport/TestArchive.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcAppTests/TestSupport/TestKeys.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcAppTests/TestSupport/UpdateRig.cpp)
set(LUMARC_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
lumarc_add_test_target(LumarcAppViewsTests OWN_MAIN
  SOURCES ${LUMARC_APP_VIEW_TEST_SOURCES}
  LIBRARIES LumarcAppViews Qt6::Test ZLIB::ZLIB
  ENVIRONMENT HOME=${LUMARC_TEST_HOME} LUMARC_HOME=${LUMARC_TEST_HOME}
              CODEX_HOME=${LUMARC_TEST_HOME}/.codex CLAUDE_CONFIG_DIR=${LUMARC_TEST_HOME}/.claude
              XDG_CONFIG_HOME=${LUMARC_TEST_HOME}/.config
              QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcAppViewsTests/TestSupport/screens.json
              TZ=UTC
  UNSET QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI)
set_target_properties(LumarcAppViewsTests PROPERTIES AUTOMOC ON)
target_compile_definitions(LumarcAppViewsTests PRIVATE
  LUMARC_SCREENSHOT_DIR="${LUMARC_SCREENSHOT_DIR}"
  LUMARC_SOURCE_ROOT="${CMAKE_CURRENT_SOURCE_DIR}"
  LUMARC_COMPANION_STAND_IN="$<TARGET_FILE:LumarcCompanionStandIn>")
add_dependencies(LumarcAppViewsTests LumarcCompanionStandIn)
