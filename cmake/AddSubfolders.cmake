# add_subfolders(): adds every direct subfolder of the current source folder
# that has a CMakeLists.txt, so each subsystem keeps its tests, benchmarks or
# tools in a folder of its own without editing a shared list.
function(add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${entries})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
