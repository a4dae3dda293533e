# The pictures database: the record of queued pictures and the list of saved files.
target_sources(pictavo_library PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pictures_db_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures_db_page_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures_db_name_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures_db.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures_db_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures_db_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures_folder_setting.cpp
)
