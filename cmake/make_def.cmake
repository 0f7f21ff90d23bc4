# Writes the module-definition file of Brevane.dll from the header, the one
# list of exports: every function declared "BREVANE_CALL Brevane_...", in the
# header's order. Run as: cmake -DHEADER=<brevane.h> -DOUTPUT=<Brevane.def> -P this file.
file(STRINGS "${HEADER}" declarations REGEX "BREVANE_CALL Brevane_[A-Za-z0-9_]+")
set(exports "")
foreach(line IN LISTS declarations)
  string(REGEX MATCH "BREVANE_CALL (Brevane_[A-Za-z0-9_]+)" match "${line}")
  string(APPEND exports "    ${CMAKE_MATCH_1}\n")
endforeach()
if(exports STREQUAL "")
  message(FATAL_ERROR "no exports declared in ${HEADER}")
endif()
file(WRITE "${OUTPUT}" "; Exports of Brevane.dll, made from brevane.h. Plain C names (__cdecl).\nLIBRARY Brevane.dll\nEXPORTS\n${exports}")
