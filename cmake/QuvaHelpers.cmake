# quva_add_shared(NAME DIRS dir... LINK lib...)
# A shared library made of every .cpp in the given directories (relative to the
# calling CMakeLists), so a new file needs no edit here.
function(quva_add_shared name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK;PRIVATE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE})
endfunction()

# quva_add_unit_tests(NAME DIR dir LINK lib...)
# One GoogleTest executable of every .cpp in tests/unit/<dir>, discovered by CTest.
function(quva_add_unit_tests name)
  cmake_parse_arguments(ARG "" "DIR" "LINK;INCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${ARG_INCLUDE} ${CMAKE_CURRENT_SOURCE_DIR}/unit)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUVA_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
endfunction()
