# Checks the dynamic symbol table and the dependencies of libheadtally.so.
#   cmake -DLIBRARY=<path> -DNM=<nm> -DREADELF=<readelf> [-DLDD=<ldd>] -P check_exports.cmake
# Every symbol of the counter's interface must be exported, nothing else of
# ours may be, and no OpenCV library may be needed.
execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
                OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_rc)
if(NOT nm_rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${nm_out}")

set(expected
  "Interface::CreateInterface()"
  "vtable for Interface"
  "vtable for InterfaceImpl"
  "typeinfo for Interface"
  "typeinfo for InterfaceImpl"
  "typeinfo name for Interface"
  "typeinfo name for InterfaceImpl"
  "InterfaceImpl::InterfaceImpl()"
  "InterfaceImpl::PersonTrack::PersonTrack()"
  "InterfaceImpl::PersonTrack::~PersonTrack()"
  "cmp(zrc, zrc)"
  "count_frame"
  "InterfaceImpl::process(unsigned short*, int&, int&)"
  "InterfaceImpl::init_frame()"
  "InterfaceImpl::Get_zrc(unsigned short*)"
  "InterfaceImpl::insertrectpara(int, int, int, InterfaceImpl::Rect)"
  "InterfaceImpl::insertrect(InterfaceImpl::Rect, int, int, int)"
  "InterfaceImpl::orgrectisnew(InterfaceImpl::Rect, int, int&, int)"
  "InterfaceImpl::finerectisnew(InterfaceImpl::Rect, int&, int&, int&)"
  "InterfaceImpl::get_new_rect(unsigned short*)"
  "InterfaceImpl::get_coarse_rect(int, int, int, InterfaceImpl::Rect&, bool&, int&, int&, int&, int, unsigned short*)"
  "InterfaceImpl::fine_rect(InterfaceImpl::Rect, int, int, int, unsigned short*)"
  "InterfaceImpl::set_bar(InterfaceImpl::Rect, unsigned short*)"
  "InterfaceImpl::get_col(InterfaceImpl::Rect, int, int, int, int&, int&, unsigned short*)"
  "InterfaceImpl::get_row(InterfaceImpl::Rect, int, int&, int&, int, int, int&, int&, unsigned short*)"
  "InterfaceImpl::get_col_fine(InterfaceImpl::Rect, int, int, int, int&, int&, int, int, unsigned short*)"
  "InterfaceImpl::isbackgndrect(InterfaceImpl::Rect, int, int)"
  "InterfaceImpl::create_dist_array()"
  "InterfaceImpl::match_dist_array()"
  "InterfaceImpl::clear_lost_person()"
  "InterfaceImpl::clear_person_(int)"
  "InterfaceImpl::add_new_person()"
  "InterfaceImpl::move_direction_fun(int&, int&)"
  "InterfaceImpl::judge_direction(int, int)"
  "InterfaceImpl::count_person_number(int, int)"
  "InterfaceImpl::count_one_person(int)"
  "InterfaceImpl::del_zrcpoints_inrect(InterfaceImpl::Rect)"
  "InterfaceImpl::del_zrcpoints_inbgrect(InterfaceImpl::Rect)"
  "InterfaceImpl::update_ground_z()"
  "InterfaceImpl::get_zrc_headheight()"
  "InterfaceImpl::update_person_long_last()"
  "InterfaceImpl::clear_still_person()"
  "InterfaceImpl::IOU_fun(InterfaceImpl::Rect, InterfaceImpl::Rect, int&, int&)")

set(names "")
foreach(line ${lines})
  # "<address> <type> <name>"
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.*)$")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()

foreach(symbol ${expected})
  list(FIND names "${symbol}" found)
  if(found EQUAL -1)
    message(SEND_ERROR "not exported: ${symbol}")
  endif()
endforeach()

# Nothing else may be exported: the standard-library code that the counter
# instantiates stays local too. Only linker- and sanitizer-made names pass.
foreach(name ${names})
  list(FIND expected "${name}" found)
  if(NOT found EQUAL -1)
    continue()
  endif()
  if(name MATCHES "^_init$|^_fini$|^_edata$|^_end$|^__bss_start$|^__(a|ub)san|^__odr_asan|^__sanitizer|^__lsan")
    continue()
  endif()
  message(SEND_ERROR "exported but not part of the interface: ${name}")
endforeach()

foreach(drawing draw_rect draw_rects draw_zrc_points draw_tracks draw_track_line draw_depth_view draw_count_view)
  if(nm_out MATCHES "InterfaceImpl::${drawing}\\(")
    message(SEND_ERROR "drawing member exported: ${drawing}")
  endif()
endforeach()
if(nm_out MATCHES "Interface::Interface\\(|Interface::operator=")
  message(SEND_ERROR "an Interface constructor or assignment is exported")
endif()

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dyn_out)
if(dyn_out MATCHES "opencv")
  message(SEND_ERROR "libheadtally.so depends on OpenCV")
endif()
if(LDD)
  execute_process(COMMAND ${LDD} ${LIBRARY} OUTPUT_VARIABLE ldd_out)
  if(ldd_out MATCHES "opencv")
    message(SEND_ERROR "libheadtally.so loads OpenCV: ${ldd_out}")
  endif()
endif()
if(NOT dyn_out MATCHES "SONAME")
  message(SEND_ERROR "libheadtally.so has no SONAME")
endif()
