# FindQuorvaleSDK: an installed camera library for rangebench.
#
# Looks in QuorvaleSDK_ROOT (a folder with include/ and lib/) and then in the
# usual places, or takes what the cache already names:
#   QuorvaleSDK_INCLUDE_DIR  folder holding quorvale_sdk.h, or quorvale/quorvale_sdk.h
#   QuorvaleSDK_LIBRARY      the library itself, e.g. <folder>/lib/libQuorvaleSDK.so
#
# Defines QuorvaleSDK_FOUND, QuorvaleSDK_HEADER (the header found),
# QuorvaleSDK_INCLUDE_DIRS, QuorvaleSDK_LIBRARIES and the imported target
# QuorvaleSDK::QuorvaleSDK.
#
# Our code includes the header as "quorvale/quorvale_sdk.h", and the
# repository root, on every target's include path, holds our own copy under
# that name. So the target carries a forwarding header under that name in
# the build tree, reached through -iquote: quoted includes look there before
# any -I folder. The forwarding header includes the camera library's header
# by its bare name from the library's own folder, which stays a system
# folder: its warnings are the vendor's, not ours.

# What the cache found under one root must not outlive it: when the root
# changes, whatever was found under the old one is looked up again. A value
# named directly differs from what was found, and stays. The record carries
# the package's prefix, so that -U 'QuorvaleSDK_*' clears it with the rest.
set(_QuorvaleSDK_root "${QuorvaleSDK_ROOT};$ENV{QuorvaleSDK_ROOT}")
foreach(part INCLUDE_DIR LIBRARY)
  if(NOT "${_QuorvaleSDK_root}" STREQUAL "${QuorvaleSDK_ROOT_SEARCHED}"
     AND "${QuorvaleSDK_${part}}" STREQUAL "${QuorvaleSDK_ROOT_FOUND_${part}}")
    unset(QuorvaleSDK_${part} CACHE)
  endif()
  set(_QuorvaleSDK_before_${part} "${QuorvaleSDK_${part}}")
endforeach()

find_path(QuorvaleSDK_INCLUDE_DIR NAMES quorvale/quorvale_sdk.h quorvale_sdk.h
          DOC "Folder holding quorvale_sdk.h, directly or under quorvale/")
find_library(QuorvaleSDK_LIBRARY NAMES QuorvaleSDK DOC "The camera library (libQuorvaleSDK.so)")
mark_as_advanced(QuorvaleSDK_INCLUDE_DIR QuorvaleSDK_LIBRARY)

foreach(part INCLUDE_DIR LIBRARY)
  if(NOT "${QuorvaleSDK_${part}}" STREQUAL "${_QuorvaleSDK_before_${part}}")
    set(QuorvaleSDK_ROOT_FOUND_${part} "${QuorvaleSDK_${part}}" CACHE INTERNAL "")
  endif()
endforeach()
set(QuorvaleSDK_ROOT_SEARCHED "${_QuorvaleSDK_root}" CACHE INTERNAL "")

set(QuorvaleSDK_HEADER QuorvaleSDK_HEADER-NOTFOUND)
if(QuorvaleSDK_INCLUDE_DIR)
  foreach(candidate quorvale/quorvale_sdk.h quorvale_sdk.h)
    if(EXISTS ${QuorvaleSDK_INCLUDE_DIR}/${candidate})
      set(QuorvaleSDK_HEADER ${QuorvaleSDK_INCLUDE_DIR}/${candidate})
      break()
    endif()
  endforeach()
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QuorvaleSDK
  REQUIRED_VARS QuorvaleSDK_LIBRARY QuorvaleSDK_INCLUDE_DIR QuorvaleSDK_HEADER
  REASON_FAILURE_MESSAGE
    "Set QuorvaleSDK_ROOT to a folder with include/quorvale_sdk.h (or include/quorvale/quorvale_sdk.h) and lib/libQuorvaleSDK.so, or set QuorvaleSDK_INCLUDE_DIR and QuorvaleSDK_LIBRARY.")

if(QuorvaleSDK_FOUND)
  get_filename_component(QuorvaleSDK_HEADER_DIR ${QuorvaleSDK_HEADER} DIRECTORY)
  set(QuorvaleSDK_FORWARD_DIR ${CMAKE_BINARY_DIR}/QuorvaleSDK_forward)
  file(CONFIGURE OUTPUT ${QuorvaleSDK_FORWARD_DIR}/quorvale/quorvale_sdk.h
       CONTENT "// Leads to the camera library's header in @QuorvaleSDK_HEADER_DIR@\n#include <quorvale_sdk.h>\n"
       @ONLY)
  set(QuorvaleSDK_INCLUDE_DIRS ${QuorvaleSDK_HEADER_DIR})
  set(QuorvaleSDK_LIBRARIES ${QuorvaleSDK_LIBRARY})

  if(NOT TARGET QuorvaleSDK::QuorvaleSDK)
    add_library(QuorvaleSDK::QuorvaleSDK UNKNOWN IMPORTED)
    set_target_properties(QuorvaleSDK::QuorvaleSDK PROPERTIES
      IMPORTED_LOCATION ${QuorvaleSDK_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${QuorvaleSDK_HEADER_DIR}
      INTERFACE_COMPILE_OPTIONS "SHELL:-iquote \"${QuorvaleSDK_FORWARD_DIR}\"")
  endif()
endif()
