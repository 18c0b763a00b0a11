# The window's icon on Linux. Included from this directory's CMakeLists.txt after PkgConfig::GTK3
# is defined; the program links quorvel_gtk_icon.
add_library(quorvel_gtk_icon STATIC ${CMAKE_CURRENT_LIST_DIR}/app_icon.cpp)
target_include_directories(quorvel_gtk_icon PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quorvel_gtk_icon PUBLIC quorvel_resources PkgConfig::GTK3)
