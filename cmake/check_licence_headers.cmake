# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source or CMake file of the project does not name its licence in its first
# lines.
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

if(problems)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "no \"SPDX-License-Identifier: GPL-3.0-or-later\" line in:\n  ${listed}")
endif()
