# The subtitle fit (offset and frame-rate scale from the speech activity) as a library of its
# own: App, the tests and the benchmark link this one build of it, and see only its headers.
include(${CMAKE_CURRENT_LIST_DIR}/core_library.cmake)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
# The planner lock (fftwf_make_planner_thread_safe) lives in FFTW's threads library, which
# pkg-config does not list.
find_library(TESSA_FFTW3F_THREADS fftw3f_threads REQUIRED)
tessa_core_library(tessa_align_core HEADERS align/subtitle_fit.h align/activity_correlation.h
                   SOURCES align/subtitle_fit.cpp align/activity_correlation.cpp)
target_link_libraries(tessa_align_core PRIVATE ${TESSA_FFTW3F_THREADS} PkgConfig::FFTW3F)
