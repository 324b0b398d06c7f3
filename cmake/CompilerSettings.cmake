# SPDX-License-Identifier: GPL-3.0-or-later
# One interface target carries the warning and sanitizer flags; every project target links it.
add_library(tarvelio_options INTERFACE)
target_compile_options(tarvelio_options INTERFACE -Wall -Wextra -Wpedantic)
if(TARVELIO_WERROR)
  target_compile_options(tarvelio_options INTERFACE -Werror)
endif()

if(TARVELIO_SANITIZE)
  target_compile_options(tarvelio_options INTERFACE
    -fsanitize=${TARVELIO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(tarvelio_options INTERFACE -fsanitize=${TARVELIO_SANITIZE})
endif()

if(TARVELIO_FUZZ)
  # Coverage instrumentation for everything the fuzz targets reach; the targets add the driver.
  target_compile_options(tarvelio_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
