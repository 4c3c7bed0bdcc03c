# The camera library rangebench drives: the stand-in from camera_sim/ unless
# the configuration names an installed one, through QuorvaleSDK_ROOT or
# QuorvaleSDK_INCLUDE_DIR and QuorvaleSDK_LIBRARY (cmake/FindQuorvaleSDK.cmake).
# A named library that cannot be found stops the configuration rather than
# fall back to the simulation. The tests use the stand-in either way: they
# steer it through camera_sim/sim_control.h.
#
# Sets RANGEBENCH_CAMERA_LIBRARY to the target rangebench links.
if(QuorvaleSDK_ROOT OR NOT "$ENV{QuorvaleSDK_ROOT}" STREQUAL "" OR QuorvaleSDK_INCLUDE_DIR
   OR QuorvaleSDK_LIBRARY)
  find_package(QuorvaleSDK REQUIRED)
  set(RANGEBENCH_CAMERA_LIBRARY QuorvaleSDK::QuorvaleSDK)
  message(STATUS "rangebench camera library: ${QuorvaleSDK_LIBRARY} (header ${QuorvaleSDK_HEADER})")
else()
  set(RANGEBENCH_CAMERA_LIBRARY QuorvaleSDK)
  message(STATUS "rangebench camera library: the stand-in libQuorvaleSDK.so from camera_sim/ "
                 "(simulated devices; -DQuorvaleSDK_ROOT=<folder> chooses an installed one)")
endif()
