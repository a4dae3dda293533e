# Streaming a large body to disk with TIEHttp against the curl command-line tool, same local server.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NET_BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(Threads REQUIRED)
pictavo_add_bench(net_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp
                  LIBS pictavo_net PkgConfig::NET_BENCH_HTTPLIB Threads::Threads)
