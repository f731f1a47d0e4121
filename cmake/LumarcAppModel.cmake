# The application model: QtCore state and the text layer over the core. It links the core, Qt Core,
# Qt Concurrent and Qt Network (the update check) only, and zlib (the update archive). Without a Qt Widgets
# include path <QWidget> is not found, and the stand-in headers of cmake/ModelWithoutWidgets stop the build
# when a widget or GUI header is reached through Qt's common include folder (<QtWidgets/QWidget>).

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent Network Test)
find_package(ZLIB REQUIRED)

# The headers are listed too, so that AUTOMOC finds a QObject declared in a header without a source of its
# own (an interface).
file(GLOB_RECURSE LUMARC_APP_MODEL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/Sources/LumarcApp/Model/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Sources/LumarcApp/Model/*.hpp)
add_library(LumarcAppModel STATIC ${LUMARC_APP_MODEL_SOURCES})
set_target_properties(LumarcAppModel PROPERTIES AUTOMOC ON)
target_include_directories(LumarcAppModel PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/Sources)
target_include_directories(LumarcAppModel BEFORE PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/ModelWithoutWidgets)
target_link_libraries(LumarcAppModel PUBLIC LumarcCore Qt6::Core Qt6::Concurrent Qt6::Network)
target_link_libraries(LumarcAppModel PRIVATE ZLIB::ZLIB)
# The plan review reads an MCP server entry out of Codex's config.toml (read only, never written).
target_link_libraries(LumarcAppModel PRIVATE PkgConfig::TOMLPLUSPLUS)

# What the program knows about its own build. All empty by default: a self-built program says so, with its
# commit, and says that online updates are not enabled. A release build sets all four.
set(LUMARC_VERSION "" CACHE STRING "Version shown in the settings page, e.g. 1.2.0")
set(LUMARC_BUILD_NUMBER "" CACHE STRING "Build number: a whole number above 0 that grows with every release")
set(LUMARC_UPDATE_FEED_URL "" CACHE STRING "https address of the signed update feed")
set(LUMARC_UPDATE_PUBLIC_KEY "" CACHE STRING "Base64 of the feed's 32-byte Ed25519 public key")
# The commit, read at every build rather than at configure time, so that the line never names an older one.
set(LUMARC_BUILD_COMMIT_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/build-commit)
add_custom_target(LumarcBuildCommit
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
    -DOUTPUT=${LUMARC_BUILD_COMMIT_DIR}/LumarcBuildCommit.inc -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/WriteBuildCommit.cmake
  BYPRODUCTS ${LUMARC_BUILD_COMMIT_DIR}/LumarcBuildCommit.inc
  VERBATIM)
add_dependencies(LumarcAppModel LumarcBuildCommit)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/Sources/LumarcApp/Model/Updates/BuildInformation.cpp
  PROPERTIES INCLUDE_DIRECTORIES ${LUMARC_BUILD_COMMIT_DIR} COMPILE_DEFINITIONS
  "LUMARC_VERSION=\"${LUMARC_VERSION}\";LUMARC_BUILD_NUMBER=\"${LUMARC_BUILD_NUMBER}\";LUMARC_UPDATE_FEED_URL=\"${LUMARC_UPDATE_FEED_URL}\";LUMARC_UPDATE_PUBLIC_KEY=\"${LUMARC_UPDATE_PUBLIC_KEY}\"")

# The translation table travels inside the library; TranslationTable registers it by this name.
qt_add_resources(LumarcAppModel "LumarcAppModel"
  PREFIX "/App"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/Resources/App
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/Resources/App/English.json)

# The model's folders by concern, lowest first. Text (languages, translation, the wording of errors and plans)
# serves everything; Preferences keeps the user's choices in the settings file; the updater, what the plan
# sheet shows, the editor drafts, the user-level model and the companion's detection stand side by side on
# those two; State, the window's `AppModel`, holds them together. The model never reaches the views.
lumarc_add_layering_test(AppModelLayering PART LumarcApp/Model
  LAYERS Text Preferences "Updates Plans Editors UserLevel Companion" State
  NEVER_INCLUDES "^LumarcApp/Views/")

file(GLOB_RECURSE LUMARC_APP_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcAppTests/*.cpp)
# Tests/LumarcAppTests/Programs holds the sources of programs a test places and runs, each its own program.
list(FILTER LUMARC_APP_TEST_SOURCES EXCLUDE REGEX "/Tests/LumarcAppTests/Programs/")
lumarc_add_test_target(LumarcAppTests OWN_MAIN
  SOURCES ${LUMARC_APP_TEST_SOURCES}
  LIBRARIES LumarcAppModel Qt6::Test ZLIB::ZLIB
  ENVIRONMENT HOME=${LUMARC_TEST_HOME} LUMARC_HOME=${LUMARC_TEST_HOME}
              CODEX_HOME=${LUMARC_TEST_HOME}/.codex CLAUDE_CONFIG_DIR=${LUMARC_TEST_HOME}/.claude
              XDG_CONFIG_HOME=${LUMARC_TEST_HOME}/.config QT_QPA_PLATFORM=offscreen TZ=UTC)
set_target_properties(LumarcAppTests PROPERTIES AUTOMOC ON)
# The key lint reads the sources it checks from the source tree.
target_compile_definitions(LumarcAppTests PRIVATE LUMARC_SOURCE_ROOT="${CMAKE_CURRENT_SOURCE_DIR}")
# The companion program's stand-in, which the AI-access tests put into a fake installation.
add_executable(LumarcCompanionStandIn ${CMAKE_CURRENT_SOURCE_DIR}/Tests/LumarcAppTests/Programs/CompanionStandIn.cpp)
add_dependencies(LumarcAppTests LumarcCompanionStandIn)
target_compile_definitions(LumarcAppTests PRIVATE
  LUMARC_COMPANION_STAND_IN="$<TARGET_FILE:LumarcCompanionStandIn>")
