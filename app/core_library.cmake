# tessa_core_library(TARGET HEADERS header... SOURCES source...): a static library of files of
# app/ that the programs linking it see only through its HEADERS, included by their path under
# app/ ("subtitles/srt_parser.h"). The files are listed in ${TARGET}_SOURCES, so that App leaves
# them out of its own build and links this one.
function(tessa_core_library target)
  cmake_parse_arguments(PARSE_ARGV 1 core "" "" "HEADERS;SOURCES")
  set(files ${core_HEADERS} ${core_SOURCES})
  list(TRANSFORM files PREPEND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/)
  add_library(${target} STATIC ${files})
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include)
  foreach(header IN LISTS core_HEADERS)
    get_filename_component(folder ${header} DIRECTORY)
    file(MAKE_DIRECTORY ${include}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${header} ${include}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${include})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  set(${target}_SOURCES ${files} PARENT_SCOPE)
endfunction()
