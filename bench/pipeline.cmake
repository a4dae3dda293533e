# Queueing and finishing many lines with their session files.
pictavo_add_bench(queue_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/queue_bench.cpp LIBS pictavo_pipeline)
