# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, for std::thread).
# The libraries come from one prefix (VINDRASOLEK_WINDOWS_PREFIX) that scripts/windows fills.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(VINDRASOLEK_WINDOWS_PREFIX "" CACHE PATH "Prefix holding the cross-built SDL 1.2, FreeType, zlib and libpng")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VINDRASOLEK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler checks read this file again in projects of their own: they get the prefix too, or they
# would point pkg-config (the environment is the whole CMake run's) at a prefix of nothing.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VINDRASOLEK_WINDOWS_PREFIX)
# pkg-config reads the prefix's .pc files only, never the machine's own.
if(VINDRASOLEK_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${VINDRASOLEK_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
# Tests run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
