# Toolchain: 64-bit Windows programs built on Debian with the mingw-w64 compilers (posix
# threads, for std::thread). ORLESK_DEPS_PREFIX names the folder that holds the Windows builds
# of the libraries (scripts/build-windows makes it); only it and the compilers' own Windows
# sysroot are searched for headers, libraries, CMake packages and pkg-config files, never the
# build machine's /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORLESK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORLESK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORLESK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORLESK_MINGW_TRIPLE}-windres)

# Test projects that CMake compiles while configuring see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORLESK_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${ORLESK_MINGW_TRIPLE} ${ORLESK_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(ORLESK_DEPS_PREFIX)
  # Header-only libraries (Boost) are found here by every target, as /usr/include would be.
  set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "${ORLESK_DEPS_PREFIX}/include")
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${ORLESK_DEPS_PREFIX}/include")
  # The build machine's pkg-config, reading only the Windows libraries' files, with the
  # libraries that a static link needs.
  set(ENV{PKG_CONFIG_LIBDIR} "${ORLESK_DEPS_PREFIX}/lib/pkgconfig:/usr/${ORLESK_MINGW_TRIPLE}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(PKG_CONFIG_ARGN --static)
endif()
