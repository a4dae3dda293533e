# The selection panel of a listing: filling it with frames and refreshing their saved and queued
# marks. It needs a QApplication, so it brings its own main.
add_executable(selection_panel_bench ${CMAKE_CURRENT_LIST_DIR}/selection_panel_bench.cpp)
target_link_libraries(selection_panel_bench PRIVATE benchmark::benchmark pictavo_gui_pipeline)
