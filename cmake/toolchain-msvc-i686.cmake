# Cross build for 32-bit Windows with Microsoft's C++ ABI, the one a Visual C++ host uses: clang-16
# and lld-link-16 against Wine's Windows and C runtime headers, mingw-w64's i686 import libraries and
# the Visual C++ 2008 runtime msvcr90.dll. No C++ standard library exists for this target here, so
# the code built with it uses none.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DUDERIZ_MSVC_ABI ON)
set(TOOL_PREFIX i686-w64-mingw32)
set(MSVC_TARGET i686-pc-windows-msvc)

find_program(MSVC_CLANG NAMES clang-16 REQUIRED)
find_program(MSVC_CLANGXX NAMES clang++-16 REQUIRED)
find_program(MSVC_LLD_LINK NAMES lld-link-16 lld-link PATHS /usr/lib/llvm-16/bin REQUIRED)
set(CMAKE_C_COMPILER ${MSVC_CLANG})
set(CMAKE_CXX_COMPILER ${MSVC_CLANGXX})
set(CMAKE_C_COMPILER_TARGET ${MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${MSVC_TARGET})
set(CMAKE_RC_COMPILER ${TOOL_PREFIX}-windres)
set(CMAKE_AR /usr/lib/llvm-16/bin/llvm-ar CACHE FILEPATH "")
if(NOT EXISTS ${CMAKE_AR})
  set(CMAKE_AR ${TOOL_PREFIX}-ar CACHE FILEPATH "" FORCE)
endif()
set(CMAKE_RANLIB ${TOOL_PREFIX}-ranlib CACHE FILEPATH "")
# Checks compile only: nothing links without this build's own start code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Wine's headers (libwine-dev); the C runtime's as version 9.0 declares it.
set(WINE_INCLUDE /usr/include/wine/wine)
if(NOT EXISTS ${WINE_INCLUDE}/windows/windows.h OR NOT EXISTS ${WINE_INCLUDE}/msvcrt/stdio.h)
  message(FATAL_ERROR "Wine's headers not found in ${WINE_INCLUDE} (package libwine-dev)")
endif()
execute_process(COMMAND ${MSVC_CLANG} -print-resource-dir OUTPUT_VARIABLE CLANG_RESOURCE_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(MSVC_SHIM_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/../msvc/include ABSOLUTE)

set(msvc_flags "-fms-extensions -fms-compatibility -nostdinc -fno-rtti -fno-threadsafe-statics -gcodeview")
string(APPEND msvc_flags " -isystem ${CLANG_RESOURCE_DIR}/include -isystem ${WINE_INCLUDE}/msvcrt")
string(APPEND msvc_flags " -isystem ${WINE_INCLUDE}/windows -D_NO_CRT_STDIO_INLINE -D_MSVCR_VER=90")
# WCHAR is wchar_t, 16 bits on this target, as Visual C++ has it.
string(APPEND msvc_flags " -DWINE_UNICODE_NATIVE")
# Wine's winnt.h defines these as inline functions, which clang has as builtins.
foreach(name _InterlockedAnd64 _InterlockedCompareExchangePointer _InterlockedDecrement64
        _InterlockedExchangeAdd64 _InterlockedExchangePointer _InterlockedIncrement64 _InterlockedOr64
        _InterlockedXor64)
  string(APPEND msvc_flags " -D${name}=__w${name}")
endforeach()
set(CMAKE_C_FLAGS_INIT "${msvc_flags}")
# The C headers under their C++ names, mapped onto the C runtime (msvc/include).
set(CMAKE_CXX_FLAGS_INIT "${msvc_flags} -isystem ${MSVC_SHIM_INCLUDE}")

# mingw-w64's import libraries under the names the MSVC-style link asks for (kernel32.lib, ...).
execute_process(COMMAND ${TOOL_PREFIX}-gcc -print-file-name=libkernel32.a OUTPUT_VARIABLE kernel32
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${kernel32}" OR NOT EXISTS "${kernel32}")
  set(kernel32 /usr/${TOOL_PREFIX}/lib/libkernel32.a)
endif()
get_filename_component(MINGW_LIB_DIR ${kernel32} DIRECTORY)
set(MSVC_LIB_DIR ${CMAKE_BINARY_DIR}/importlibs)
file(MAKE_DIRECTORY ${MSVC_LIB_DIR})
foreach(lib kernel32 user32 gdi32 advapi32 shell32 comctl32 comdlg32 ole32 oleaut32 uuid version shlwapi msvcr90)
  if(NOT EXISTS ${MINGW_LIB_DIR}/lib${lib}.a)
    message(FATAL_ERROR "import library lib${lib}.a not found in ${MINGW_LIB_DIR}")
  endif()
  file(CREATE_LINK ${MINGW_LIB_DIR}/lib${lib}.a ${MSVC_LIB_DIR}/${lib}.lib COPY_ON_ERROR)
endforeach()
# Only the named libraries: no default library from an object's directives, and the C runtime is
# msvcr90.dll for every module.
set(msvc_link "-fuse-ld=lld-link -Wno-unused-command-line-argument -Xlinker /libpath:${MSVC_LIB_DIR} -Xlinker /nodefaultlib -Xlinker /safeseh:no")
string(APPEND msvc_link " -Xlinker /manifest:no")
# Windows XP SP3 onwards, as the host's runtime: the loader there refuses a module that asks for 6.0.
set(msvc_xp "-Xlinker /osversion:5.1")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${msvc_link} ${msvc_xp} -Xlinker /subsystem:console,5.01")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${msvc_link} ${msvc_xp} -Xlinker /subsystem:windows,5.01")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${msvc_link} ${msvc_xp} -Xlinker /subsystem:windows,5.01")
set(CMAKE_C_STANDARD_LIBRARIES "-lmsvcr90 -lkernel32" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "-lmsvcr90 -lkernel32" CACHE STRING "")

set(CMAKE_FIND_ROOT_PATH /usr/${TOOL_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
