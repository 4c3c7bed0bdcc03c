# add_subfolders([EXCLUDE name...]): adds every direct subfolder of the current
# source folder that has a CMakeLists.txt, so each subsystem keeps its tests,
# benchmarks or tools in a folder of its own without editing a shared list.
# EXCLUDE names folders that are added elsewhere.
function(add_subfolders)
  cmake_parse_arguments(arg "" "" "EXCLUDE" ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${entries})
    get_filename_component(name ${dir} NAME)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt AND NOT name IN_LIST arg_EXCLUDE)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
