# The download pipeline saving the demo catalogue's picture pages, against a plain sequential fetch
# of the same pages and files with libcurl.
if(TARGET pictavo_demosite AND TARGET pictavo_engine)
  add_executable(save_bench ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp)
  target_link_libraries(save_bench PRIVATE benchmark::benchmark pictavo_engine pictavo_demosite)
endif()
