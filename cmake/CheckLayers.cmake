# Fails when a core file includes a header of a higher subsystem folder. Run as a ctest case:
#   cmake -DSOURCE_ROOT=<Sources/LumarcCore> -P CheckLayers.cmake
# The order is the architecture: a folder may include its own headers and those of folders before it.
# Folders in one entry share a level and may not include each other.
set(LUMARC_LAYERS
  "Support"
  "Records"
  "Transactions"
  "Library"
  "Projects"
  "SkillSources"
  "UserLevel MCP Plugins"
  "Service")

if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "CheckLayers.cmake needs -DSOURCE_ROOT=<the core's source folder>")
endif()

set(level 0)
foreach(layer IN LISTS LUMARC_LAYERS)
  string(REPLACE " " ";" members "${layer}")
  foreach(folder IN LISTS members)
    set(LEVEL_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

set(violations "")
file(GLOB direct LIST_DIRECTORIES false "${SOURCE_ROOT}/*")
foreach(path IN LISTS direct)
  string(APPEND violations "  ${path}: every core file belongs in a subsystem folder\n")
endforeach()

file(GLOB_RECURSE sources "${SOURCE_ROOT}/*.hpp" "${SOURCE_ROOT}/*.cpp")
foreach(path IN LISTS sources)
  file(RELATIVE_PATH relative "${SOURCE_ROOT}" "${path}")
  string(REGEX MATCH "^[^/]+" folder "${relative}")
  if(NOT DEFINED LEVEL_${folder})
    string(APPEND violations "  ${relative}: folder ${folder} has no place in the layer order\n")
    continue()
  endif()
  file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "include[ \t]*[\"<]LumarcCore/([^/\">]+)/")
      set(target "${CMAKE_MATCH_1}")
      if(NOT DEFINED LEVEL_${target})
        string(APPEND violations "  ${relative}: includes unknown folder ${target}\n")
      elseif(NOT target STREQUAL folder AND NOT LEVEL_${target} LESS LEVEL_${folder})
        string(APPEND violations "  ${relative} (${folder}) includes a header of ${target}\n")
      endif()
    elseif(line MATCHES "include[ \t]*[\"<]LumarcCore/[^/\">]+[\">]")
      string(APPEND violations "  ${relative}: an include must name the header's folder: ${line}\n")
    elseif(line MATCHES "include[ \t]*[\"<](Qt|Q[A-Z])")
      string(APPEND violations "  ${relative}: the core links no Qt: ${line}\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Layering violations (lower folders never include higher ones):\n${violations}")
endif()
message(STATUS "Layering holds for ${SOURCE_ROOT}")
