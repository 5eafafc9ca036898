# The native build (clang): what needs no Win32 and no Wine: the text core, and the recogniser that
# the reference adaptor runs under Wine; their tests.
add_compile_options(-Wall -Wextra)

add_subdirectory(text)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
  add_subdirectory(tests/text)
endif()
add_subdirectory(engine)
if(BUILD_TESTING)
  add_subdirectory(tests/engine)
endif()

# libFuzzer comes with clang.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_subdirectory(tests/fuzz)
endif()
