# What every target of ours is compiled with, kept on two INTERFACE targets
# instead of the directory, so that imported and outside code is left alone:
#   rangebench_options    C++ warnings, the repository root as include path
#                         (headers are included by path from it), no implicit
#                         fused multiply-adds, -Werror when RANGEBENCH_WERROR
#                         is on, the sanitizers when RANGEBENCH_SANITIZE is on
#   rangebench_hot_loops  rangebench_options plus -O3 in every optimised build,
#                         for the per-pixel stages that vectorise fully only there
# Link one of them PRIVATE into each target; check_options_linked() below
# fails the configuration when a target forgets.
add_library(rangebench_options INTERFACE)
target_include_directories(rangebench_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(rangebench_options INTERFACE -Wall -Wextra)
# GCC fuses a * b + c wherever the instruction set allows it, so a clone
# built for FMA would round differently from the plain build. Where a fused
# result is meant, the code says so with std::fma.
target_compile_options(rangebench_options INTERFACE -ffp-contract=off)
if(RANGEBENCH_WERROR)
  target_compile_options(rangebench_options INTERFACE -Werror)
endif()
if(RANGEBENCH_SANITIZE)
  target_compile_options(rangebench_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(rangebench_options INTERFACE -fsanitize=address,undefined)
endif()

add_library(rangebench_hot_loops INTERFACE)
target_link_libraries(rangebench_hot_loops INTERFACE rangebench_options)
target_compile_options(rangebench_hot_loops INTERFACE $<$<NOT:$<CONFIG:Debug>>:-O3>)

# check_options_linked(): every target built in the current source folder or
# below links rangebench_options, directly or through rangebench_hot_loops.
function(check_options_linked)
  set(folders ${CMAKE_CURRENT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT links)
        set(links "")
      endif()
      if(NOT "rangebench_options" IN_LIST links AND NOT "rangebench_hot_loops" IN_LIST links)
        message(SEND_ERROR "${target} (${folder}) does not link rangebench_options")
      endif()
    endforeach()
  endwhile()
endfunction()
