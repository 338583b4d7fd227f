# The subtitle parse core as a library of its own: App, the command-line tools, the benchmarks,
# the tests and the fuzzer all link this one build of it, and see only its two headers.
set(TESSA_SRT_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/widget/subtitle.h ${CMAKE_CURRENT_LIST_DIR}/widget/subtitle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widget/srt_parser.h ${CMAKE_CURRENT_LIST_DIR}/widget/srt_parser.cpp)
add_library(tessa_srt_core STATIC ${TESSA_SRT_CORE_SOURCES})
set(_srt_core_include ${CMAKE_CURRENT_BINARY_DIR}/srt_core_include)
file(MAKE_DIRECTORY ${_srt_core_include}/widget)
foreach(_header subtitle.h srt_parser.h)
  file(CREATE_LINK ${CMAKE_CURRENT_LIST_DIR}/widget/${_header} ${_srt_core_include}/widget/${_header} SYMBOLIC)
endforeach()
target_include_directories(tessa_srt_core PUBLIC ${_srt_core_include})
target_link_libraries(tessa_srt_core PUBLIC Qt6::Core)
set_target_properties(tessa_srt_core PROPERTIES AUTOMOC OFF)
