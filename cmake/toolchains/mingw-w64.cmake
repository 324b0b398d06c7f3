# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiles for 64-bit Windows with Debian's mingw-w64, against the libraries that
# scripts/windows/build-deps installs into its cache. The posix-thread compilers are the ones
# whose libstdc++ has std::thread and std::mutex; the win32 ones have neither.
#
# The dependency prefix is TARVELIO_WINDOWS_PREFIX (a cache variable, or the environment
# variable the Makefile exports), else the prefix in the script's default cache folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVELIO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVELIO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVELIO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVELIO_MINGW_TRIPLET}-windres)

if(NOT TARVELIO_WINDOWS_PREFIX)
  if(NOT "$ENV{TARVELIO_WINDOWS_PREFIX}" STREQUAL "")
    set(TARVELIO_WINDOWS_PREFIX "$ENV{TARVELIO_WINDOWS_PREFIX}")
  elseif(NOT "$ENV{TARVELIO_WINDOWS_CACHE}" STREQUAL "")
    set(TARVELIO_WINDOWS_PREFIX "$ENV{TARVELIO_WINDOWS_CACHE}/prefix")
  elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(TARVELIO_WINDOWS_PREFIX "$ENV{XDG_CACHE_HOME}/tarvelio/windows/prefix")
  else()
    set(TARVELIO_WINDOWS_PREFIX "$ENV{HOME}/.cache/tarvelio/windows/prefix")
  endif()
endif()
set(TARVELIO_WINDOWS_PREFIX "${TARVELIO_WINDOWS_PREFIX}"
    CACHE PATH "Windows libraries cross-built by scripts/windows/build-deps" FORCE)
# try_compile projects read this file again and see no cache variables of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVELIO_WINDOWS_PREFIX)

# Libraries, headers and CMake packages come from the mingw sysroot and the prefix only, never
# from the host; programs (moc, pkg-config, wine) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVELIO_MINGW_TRIPLET} ${TARVELIO_WINDOWS_PREFIX})
# (list(FIND), not IN_LIST: the libraries' own projects may still run with old policies.)
list(FIND CMAKE_PREFIX_PATH "${TARVELIO_WINDOWS_PREFIX}" tarvelio_prefix_index)
if(tarvelio_prefix_index EQUAL -1)
  list(APPEND CMAKE_PREFIX_PATH "${TARVELIO_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config reads only the prefix's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${TARVELIO_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test programs and anything else built for Windows run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# A cross-built Qt takes moc, rcc and uic from the host's Qt of the same version.
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr)
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
endif()
