# The MSVC-ABI build (preset msvc-i686): the product's Windows modules as a Visual C++ host expects
# them, a host stand-in and an ABI guard built the same way, and their tests under Wine. The
# GoogleTest programs, the other stand-ins and the benchmarks need a C++ library: they stay in the
# mingw-i686 build, whose adaptor, engine and reader stand-ins the tests here borrow.
enable_language(RC)
# Resources as .res files, which lld-link merges; it takes only one resource object.
set(CMAKE_RC_COMPILE_OBJECT "<CMAKE_RC_COMPILER> -O res <DEFINES> <INCLUDES> <FLAGS> <SOURCE> <OBJECT>")
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-cast-function-type)
add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601)
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "")
# No manifest: a DLL with one resolves its imports in a context of its own, which would not name the
# 2008 runtime's side-by-side assembly; without one it uses the host's, which does.
foreach(lang C CXX)
  foreach(rule CREATE_SHARED_LIBRARY CREATE_SHARED_MODULE LINK_EXECUTABLE)
    string(REPLACE "-Xlinker /MANIFEST:EMBED" "" CMAKE_${lang}_${rule} "${CMAKE_${lang}_${rule}}")
  endforeach()
endforeach()

include(cmake/Binaries.cmake)

include(cmake/WineRun.cmake)

add_subdirectory(msvc)
include(cmake/PluginModules.cmake)
add_subdirectory(testbed/msvc-host)
add_subdirectory(testbed/install-check)

# Every module starts through this build's own start-up code.
foreach(dll Framework TavoCommonLib DUDERIZ)
  target_link_libraries(${dll} PRIVATE MsvcDllStart)
endforeach()
foreach(dll Framework TavoCommonLib)
  target_link_libraries(${dll} PRIVATE MsvcDefaultDllMain)
endforeach()

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/msvc)
endif()
