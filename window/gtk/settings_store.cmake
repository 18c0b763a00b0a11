# The settings store, apart from the window so that its tests need no display.
add_library(quorvel_settings_store STATIC ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp)
target_include_directories(quorvel_settings_store PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quorvel_settings_store PUBLIC quorvel_core PkgConfig::GLIB)
