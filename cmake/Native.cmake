# The native build (clang): the text core and its tests, with no Win32 and no Wine.
add_compile_options(-Wall -Wextra)

add_subdirectory(text)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
  add_subdirectory(tests/text)
endif()

# libFuzzer comes with clang.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_subdirectory(tests/fuzz)
endif()
