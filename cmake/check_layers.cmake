# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file breaks the layering: an engine folder that includes QtGui, QtWidgets or
# any Qt module but QtCore, QtNetwork and QtSql, an include that points from a lower folder to a
# higher one, a POSIX header outside a platform unit's Linux half or a Windows header outside its
# Windows half. Run by CTest as `layering`:
#   cmake -DSOURCE_DIR=<src folder> -P check_layers.cmake
#
# Engine files name the module of every Qt header they include (<QtCore/QDate>, not <QDate>), so
# that the module is read off the include itself and no Qt installation is needed to check it.
#
# Each folder has a level; a file may include folders of its own level or lower, except that
# folders on the same level do not include each other (analysis and tickets stay apart). cli sits
# beside the GUI folders: it reaches the workflow and below, never the window.
#
# The system's own calls live in the platform units of core/, each of which keeps its Linux half
# in files named *_posix.cpp or *_posix.h and its Windows half in *_windows.cpp or *_windows.h;
# no other file includes a POSIX or a Windows header. The few headers of the C runtime that
# both systems have (<fcntl.h> for the descriptors' modes, say) may be in either half.
cmake_minimum_required(VERSION 3.25)

set(levels
  core=0
  history=1
  analysis=2
  tickets=2
  workflow=3
  gui=4
  cli=4
  prize=5
  charts=5
  app=6)
set(engine_folders core history analysis tickets workflow)
set(engine_qt_modules QtCore QtNetwork QtSql)
# POSIX and Linux headers: these by name, and all in the folders of the second pattern.
set(posix_headers unistd fcntl signal dirent pwd grp poll pthread dlfcn spawn termios netdb sched
  semaphore libgen glob fnmatch syslog utime langinfo)
list(JOIN posix_headers "|" posix_names)
set(posix_header_pattern "^(${posix_names})\\.h$|^(sys|linux|netinet|arpa)/")
set(posix_half_pattern "^(core|app)/[^/]*_posix\\.(h|cpp)$")
# Windows headers, matched in lower case as the system spells them either way.
set(windows_headers windows winbase windef winnt winerror winuser wincon winreg winsock2 ws2tcpip
  winioctl io direct share fileapi handleapi processthreadsapi synchapi memoryapi consoleapi
  consoleapi2 errhandlingapi sysinfoapi libloaderapi shlobj shellapi shlwapi knownfolders aclapi
  sddl tlhelp32 psapi conio process)
list(JOIN windows_headers "|" windows_names)
set(windows_header_pattern "^(${windows_names})\\.h$")
set(windows_half_pattern "^(core|app)/[^/]*_windows\\.(h|cpp)$")
set(shared_runtime_pattern "^(fcntl\\.h|sys/types\\.h|sys/stat\\.h)$")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

foreach(entry IN LISTS levels)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 folder)
  list(GET pair 1 level)
  set(level_of_${folder} ${level})
endforeach()

set(problems "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(NOT DEFINED level_of_${folder})
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" target "${line}")
    string(TOLOWER "${target}" lower_target)
    if(lower_target MATCHES "${windows_header_pattern}")
      if(NOT source MATCHES "${windows_half_pattern}")
        list(APPEND problems
          "${source}: Windows <${target}> outside a platform unit's Windows half")
      endif()
      continue()
    endif()
    if(target MATCHES "${posix_header_pattern}")
      if(NOT source MATCHES "${posix_half_pattern}" AND
         NOT (source MATCHES "${windows_half_pattern}" AND target MATCHES "${shared_runtime_pattern}"))
        list(APPEND problems "${source}: POSIX <${target}> outside a platform unit's Linux half")
      endif()
      continue()
    endif()
    if(folder IN_LIST engine_folders AND target MATCHES "^(Q[A-Za-z]*|qt[A-Za-z]*)(/|$|\\.h$)")
      string(REGEX MATCH "^Qt[A-Za-z]+/" module "${target}")
      string(REGEX REPLACE "/$" "" module "${module}")
      if(NOT module)
        list(APPEND problems
          "${source}: engine folder includes Qt <${target}> without naming its module")
      elseif(NOT module IN_LIST engine_qt_modules)
        list(APPEND problems "${source}: engine folder includes ${module} <${target}>")
      endif()
      continue()
    endif()
    string(REGEX MATCH "^[^/]+/" prefix "${target}")
    string(REGEX REPLACE "/$" "" included "${prefix}")
    if(NOT included OR NOT DEFINED level_of_${included} OR included STREQUAL folder)
      continue()
    endif()
    if(level_of_${included} GREATER_EQUAL level_of_${folder})
      list(APPEND problems "${source}: ${folder}/ must not include ${target}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "Layering holds in ${count} files")
