# cmake --install, in two components:
#   headtally   libheadtally.so for outside hosts with its header, a CMake
#               package (find_package(headtally) gives headtally::headtally)
#               and headtally.pc
#   rangebench  the program, with the stand-in camera library when it runs on
#               that one
# A plain install installs both.
include(CMakePackageConfigHelpers)

get_target_property(headtally_version headtally VERSION)
set(headtally_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/headtally)

install(TARGETS rangebench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT rangebench)
if(RANGEBENCH_CAMERA_LIBRARY STREQUAL "QuorvaleSDK")
  # The stand-in carries the camera library's name: in lib/ it would take the
  # place of an installed camera library for every program on the machine. So
  # it goes to a folder of rangebench's own, where only rangebench looks.
  set(rangebench_private_libdir ${CMAKE_INSTALL_LIBDIR}/rangebench)
  set_target_properties(rangebench PROPERTIES
    INSTALL_RPATH "$ORIGIN/../${rangebench_private_libdir}")
  install(TARGETS QuorvaleSDK LIBRARY DESTINATION ${rangebench_private_libdir} COMPONENT rangebench)
else()
  # The installed program finds the camera library where the build found it.
  # The link folders leave out every folder inside the source or build tree,
  # where a camera library is often unpacked, so the library's own folder is
  # named too; a system folder the loader searches anyway needs no run path.
  set_target_properties(rangebench PROPERTIES INSTALL_RPATH_USE_LINK_PATH ON)
  get_filename_component(camera_library_dir "${QuorvaleSDK_LIBRARY}" DIRECTORY)
  if(NOT camera_library_dir IN_LIST CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES
     AND NOT camera_library_dir IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    set_target_properties(rangebench PROPERTIES INSTALL_RPATH "${camera_library_dir}")
  endif()
endif()

install(TARGETS headtally EXPORT headtallyTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT headtally
                NAMELINK_COMPONENT headtally)
install(FILES ${PROJECT_SOURCE_DIR}/person_counter/interface.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/person_counter COMPONENT headtally)

install(EXPORT headtallyTargets NAMESPACE headtally:: DESTINATION ${headtally_cmake_dir}
        COMPONENT headtally)
file(WRITE ${PROJECT_BINARY_DIR}/headtallyConfig.cmake
     "include(\${CMAKE_CURRENT_LIST_DIR}/headtallyTargets.cmake)\n")
write_basic_package_version_file(${PROJECT_BINARY_DIR}/headtallyConfigVersion.cmake
                                 VERSION ${headtally_version} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/headtallyConfig.cmake
              ${PROJECT_BINARY_DIR}/headtallyConfigVersion.cmake
        DESTINATION ${headtally_cmake_dir} COMPONENT headtally)

# The prefix is chosen at install time: headtally.pc finds it from its own
# place, as pkg-config's ${pcfiledir} allows.
file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/headtally.pc.in ${PROJECT_BINARY_DIR}/headtally.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/headtally.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT headtally)
