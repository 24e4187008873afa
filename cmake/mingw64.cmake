# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, which libopenmpt needs),
# against the static libraries scripts/winlibs.sh puts in ORVALIS_WIN_PREFIX
# (default ~/.cache/brakmoor/mingw64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT ORVALIS_WIN_PREFIX)
  if(DEFINED ENV{ORVALIS_WIN_PREFIX})
    set(ORVALIS_WIN_PREFIX $ENV{ORVALIS_WIN_PREFIX})
  else()
    set(ORVALIS_WIN_PREFIX $ENV{HOME}/.cache/brakmoor/mingw64)
  endif()
endif()
# try_compile reads this file again: hand it the prefix.
set(ENV{ORVALIS_WIN_PREFIX} ${ORVALIS_WIN_PREFIX})

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${ORVALIS_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${ORVALIS_WIN_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Nothing but Windows' own DLLs at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
