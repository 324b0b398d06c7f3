# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source or CMake file of the project does not name its licence in its first
# lines, or a shell script or the Makefile does not start with it (after the `#!` line, if any).
# Run by CTest as `licence_headers`:  cmake -DPROJECT_DIR=<project folder> -P check_licence_headers.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT PROJECT_DIR)
  message(FATAL_ERROR "PROJECT_DIR is not set")
endif()

set(problems "")
file(GLOB root_files RELATIVE "${PROJECT_DIR}" "${PROJECT_DIR}/CMakeLists.txt")
set(sources_everywhere ${root_files})
foreach(folder src tests bench fuzz cmake packaging)
  file(GLOB_RECURSE sources RELATIVE "${PROJECT_DIR}" "${PROJECT_DIR}/${folder}/*.h"
       "${PROJECT_DIR}/${folder}/*.cpp" "${PROJECT_DIR}/${folder}/CMakeLists.txt"
       "${PROJECT_DIR}/${folder}/*.cmake")
  list(APPEND sources_everywhere ${sources})
endforeach()
foreach(source IN LISTS sources_everywhere)
  file(STRINGS "${PROJECT_DIR}/${source}" head LIMIT_COUNT 3)
  if(NOT head MATCHES "SPDX-License-Identifier: GPL-3.0-or-later")
    list(APPEND problems "${source}")
  endif()
endforeach()

# Shell scripts and the Makefile: the licence is the first line, or the second after a `#!` line.
file(GLOB shell_scripts RELATIVE "${PROJECT_DIR}" "${PROJECT_DIR}/*.sh" "${PROJECT_DIR}/scripts/*"
     "${PROJECT_DIR}/.ci/*" "${PROJECT_DIR}/Makefile")
foreach(folder src tests bench fuzz cmake packaging docs scripts .ci)
  file(GLOB_RECURSE found RELATIVE "${PROJECT_DIR}" "${PROJECT_DIR}/${folder}/*.sh")
  list(APPEND shell_scripts ${found})
endforeach()
list(REMOVE_DUPLICATES shell_scripts)
foreach(script IN LISTS shell_scripts)
  if(IS_DIRECTORY "${PROJECT_DIR}/${script}")
    continue()
  endif()
  file(STRINGS "${PROJECT_DIR}/${script}" head LIMIT_COUNT 2)
  list(POP_FRONT head first)
  if(first MATCHES "^#!")
    list(POP_FRONT head first)
  endif()
  if(NOT first MATCHES "^# SPDX-License-Identifier: GPL-3.0-or-later$")
    list(APPEND problems "${script}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "no \"SPDX-License-Identifier: GPL-3.0-or-later\" line at the top of:\n  ${listed}")
endif()
