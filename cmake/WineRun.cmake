# Every Windows program of this build runs under Wine with this build tree's own prefix, through
# winerun.sh. The script is replaced only when its text changes: the package test configures the
# build it packages while other tests run, and a script rewritten as a test starts it fails that
# start with "text file busy".
set(DUDERIZ_WINE_RUNNER ${CMAKE_BINARY_DIR}/winerun.sh)
file(WRITE ${DUDERIZ_WINE_RUNNER}.new
  "#!/bin/sh\nDUDERIZ_BUILD='${CMAKE_BINARY_DIR}' exec '${PROJECT_SOURCE_DIR}/tools/winerun.sh' \"$@\"\n")
file(COPY_FILE ${DUDERIZ_WINE_RUNNER}.new ${DUDERIZ_WINE_RUNNER} ONLY_IF_DIFFERENT)
file(REMOVE ${DUDERIZ_WINE_RUNNER}.new)
file(CHMOD ${DUDERIZ_WINE_RUNNER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${DUDERIZ_WINE_RUNNER})
