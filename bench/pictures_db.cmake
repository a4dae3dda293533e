# Loading and looking up a pictures database of tens of thousands of records.
pictavo_add_bench(pictures_db_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pictures_db_bench.cpp LIBS pictavo_library)
