pictavo_add_test(test_pictures_db SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pictures_db.cpp LIBS pictavo_library)
