# The subtitle parse core as a library of its own: App, the command-line tools, the benchmarks,
# the tests and the fuzzer all link this one build of it, and see only its two headers.
include(${CMAKE_CURRENT_LIST_DIR}/core_library.cmake)
tessa_core_library(tessa_srt_core HEADERS subtitles/subtitle.h subtitles/srt_parser.h
                   SOURCES subtitles/subtitle.cpp subtitles/srt_parser.cpp)
target_link_libraries(tessa_srt_core PUBLIC Qt6::Core)
