pictavo_add_test(test_pictures_db SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pictures_db.cpp LIBS pictavo_library)
pictavo_add_test(test_pictures_db_rename SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pictures_db_rename.cpp
  LIBS pictavo_library)
