pictavo_add_bench(recognition_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/recognition_bench.cpp LIBS pictavo_recognition)
