# The subtitle fit (offset and frame-rate scale from the speech activity) as a library of its
# own: App, the tests and the benchmark link this one build of it, and see only its headers.
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
# The planner lock (fftwf_make_planner_thread_safe) lives in FFTW's threads library, which
# pkg-config does not list.
find_library(TESSA_FFTW3F_THREADS fftw3f_threads REQUIRED)
set(TESSA_ALIGN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/align/subtitle_fit.h ${CMAKE_CURRENT_LIST_DIR}/align/subtitle_fit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/align/activity_correlation.h ${CMAKE_CURRENT_LIST_DIR}/align/activity_correlation.cpp)
add_library(tessa_align_core STATIC ${TESSA_ALIGN_CORE_SOURCES})
set(_align_core_include ${CMAKE_CURRENT_BINARY_DIR}/align_core_include)
file(MAKE_DIRECTORY ${_align_core_include}/align)
foreach(_header subtitle_fit.h activity_correlation.h)
  file(CREATE_LINK ${CMAKE_CURRENT_LIST_DIR}/align/${_header} ${_align_core_include}/align/${_header} SYMBOLIC)
endforeach()
target_include_directories(tessa_align_core PUBLIC ${_align_core_include})
target_link_libraries(tessa_align_core PRIVATE ${TESSA_FFTW3F_THREADS} PkgConfig::FFTW3F)
set_target_properties(tessa_align_core PROPERTIES AUTOMOC OFF)
