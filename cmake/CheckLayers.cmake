# Fails when a file of one part of the sources includes a header of a higher folder of that part, a header of
# a part or library it never reaches, or a header of a foldered part without naming the header's folder.
# Run as a ctest case (lumarc_add_layering_test in LumarcTesting.cmake):
#   cmake -DSOURCES=<Sources> -DPART=<LumarcApp/Model> "-DLAYERS=<lowest>,<next>,..."
#         ["-DNEVER_INCLUDES=<regular expression>"] -P CheckLayers.cmake
# PART is the part's folder below SOURCES and the path its headers are included by. LAYERS is the part's
# architecture, lowest level first: a folder may include its own headers and those of the levels before it.
# Folders in one level (separated by spaces) may not include each other. NEVER_INCLUDES matches the include
# paths the part never reaches (a higher part, a library it does not link).
# Each part declares its order beside its target: the core in CMakeLists.txt, the application model and the
# views in cmake/LumarcAppModel.cmake and cmake/LumarcAppViews.cmake.

# Every part of the sources keeps its headers in folders, so an include names the header's folder.
set(FOLDERED_PARTS "LumarcCore" "LumarcApp/Model" "LumarcApp/Views")

if(NOT SOURCES OR NOT PART OR NOT LAYERS)
  message(FATAL_ERROR "CheckLayers.cmake needs -DSOURCES=<the source folder> -DPART=<a part below it> "
                      "-DLAYERS=<its folders, lowest first>")
endif()
set(SOURCE_ROOT "${SOURCES}/${PART}")

string(REPLACE "," ";" levels "${LAYERS}")
set(level 0)
foreach(layer IN LISTS levels)
  string(REPLACE " " ";" members "${layer}")
  foreach(folder IN LISTS members)
    set(LEVEL_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

set(violations "")
file(GLOB direct LIST_DIRECTORIES false "${SOURCE_ROOT}/*")
foreach(path IN LISTS direct)
  string(APPEND violations "  ${path}: every file of ${PART} belongs in a folder of its layers\n")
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
    if(NOT line MATCHES "include[ \t]*[\"<]([^\">]+)[\">]")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    if(NEVER_INCLUDES AND included MATCHES "${NEVER_INCLUDES}")
      string(APPEND violations "  ${relative}: ${PART} never includes ${included}\n")
      continue()
    endif()
    foreach(part IN LISTS FOLDERED_PARTS)
      string(FIND "${included}" "${part}/" start)
      if(NOT start EQUAL 0)
        continue()
      endif()
      string(LENGTH "${part}/" length)
      string(SUBSTRING "${included}" ${length} -1 inside)
      if(NOT inside MATCHES "^([^/]+)/")
        string(APPEND violations "  ${relative}: an include must name the header's folder: ${included}\n")
      elseif(part STREQUAL PART)
        set(target "${CMAKE_MATCH_1}")
        if(NOT DEFINED LEVEL_${target})
          string(APPEND violations "  ${relative}: includes unknown folder ${target}\n")
        elseif(NOT target STREQUAL folder AND NOT LEVEL_${target} LESS LEVEL_${folder})
          string(APPEND violations "  ${relative} (${folder}) includes a header of ${target}: ${included}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Layering violations in ${PART} (lower folders never include higher ones, folders of "
                      "one level never include each other):\n${violations}")
endif()
message(STATUS "Layering holds for ${PART}")
