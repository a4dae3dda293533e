pictavo_add_bench(thumbnail_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/thumbnail_bench.cpp LIBS pictavo_library)
