# The thumbnail strips and the library search: filling the search strip, making thumbnails for the
# strips on the worker, and the search's walk over a large files list. Needs a QApplication, so it
# brings its own main.
add_executable(strips_bench ${CMAKE_CURRENT_LIST_DIR}/strips_bench.cpp)
target_link_libraries(strips_bench PRIVATE benchmark::benchmark pictavo_gui_library)
