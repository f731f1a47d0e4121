# Run at every build (cmake -P): writes OUTPUT, a file of two defines naming the commit the sources are at
# and whether the checkout holds changes not committed, for the version line of a program built without a
# version. Sources outside a git checkout, or no git, give empty values. The file is rewritten only when its
# text changes, so that an unchanged commit rebuilds nothing.

set(commit "")
set(changes "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT commit MATCHES "^[0-9a-f]+$")
    set(commit "")
  else()
    execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE status ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND NOT status STREQUAL "")
      set(changes "yes")
    endif()
  endif()
endif()

set(text "#define LUMARC_COMMIT \"${commit}\"\n#define LUMARC_LOCAL_CHANGES \"${changes}\"\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
