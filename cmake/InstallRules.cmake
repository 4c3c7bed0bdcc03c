# cmake --install: rangebench with the stand-in camera library it runs on, and
# libheadtally.so for outside hosts with its header, a CMake package
# (find_package(headtally) gives headtally::headtally) and headtally.pc.
include(CMakePackageConfigHelpers)

get_target_property(headtally_version headtally VERSION)
set(headtally_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/headtally)

# The installed program finds the camera library next to headtally's.
set_target_properties(rangebench PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
install(TARGETS rangebench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS QuorvaleSDK LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(TARGETS headtally EXPORT headtallyTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/person_counter/interface.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/person_counter)

install(EXPORT headtallyTargets NAMESPACE headtally:: DESTINATION ${headtally_cmake_dir})
file(WRITE ${PROJECT_BINARY_DIR}/headtallyConfig.cmake
     "include(\${CMAKE_CURRENT_LIST_DIR}/headtallyTargets.cmake)\n")
write_basic_package_version_file(${PROJECT_BINARY_DIR}/headtallyConfigVersion.cmake
                                 VERSION ${headtally_version} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/headtallyConfig.cmake
              ${PROJECT_BINARY_DIR}/headtallyConfigVersion.cmake
        DESTINATION ${headtally_cmake_dir})

# The prefix is chosen at install time: headtally.pc finds it from its own
# place, as pkg-config's ${pcfiledir} allows.
file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/headtally.pc.in ${PROJECT_BINARY_DIR}/headtally.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/headtally.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
