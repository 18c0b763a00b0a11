# GoogleTest for the cross build: compiled here from the sources Debian ships in libgtest-dev,
# since the packaged libraries are built for the host. Gives the same targets as
# find_package(GTest).
if(TARGET GTest::gtest)
  return()
endif()

set(QUORVEL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${QUORVEL_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${QUORVEL_GTEST_SOURCE_DIR} (Debian: libgtest-dev)")
endif()

set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
# On Windows GoogleTest uses Win32 threads, and std::mutex of the posix thread model.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)

add_subdirectory(${QUORVEL_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# GoogleTest 1.12 names its targets GTest::...; older sources do not.
foreach(library gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
