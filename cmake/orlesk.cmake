# Helpers that keep each module's CMakeLists.txt to one or two lines.

# orlesk_module(<name> [DEPS <targets>...]) builds every .cpp of the current folder
# (and of its posix/ or win32/ subfolder, by platform) into the static library orlesk_<name>.
function(orlesk_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp")
  if(WIN32)
    file(GLOB psources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/win32/*.cpp")
  else()
    file(GLOB psources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/posix/*.cpp")
  endif()
  add_library(orlesk_${name} STATIC ${sources} ${psources})
  target_include_directories(orlesk_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(orlesk_${name} PUBLIC nlohmann_json::nlohmann_json Threads::Threads ${M_DEPS})
endfunction()

# orlesk_test(<name> LIBS <targets>... [LABELS <labels>...] [SOURCES <files>...]) builds the
# named .cpp files of the current folder into the test executable test_<name>, registered with
# ctest under its labels: "unit" (the default) for fast in-process tests, "slow" for tests of
# real processes, terminals and repositories, "binary" for tests that start the built program
# (building them builds the program first). Without SOURCES it takes every .cpp of the folder
# that no earlier orlesk_test of the folder named, so a new test file is never left out.
function(orlesk_test name)
  cmake_parse_arguments(T "" "" "LIBS;LABELS;SOURCES" ${ARGN})
  get_directory_property(claimed ORLESK_CLAIMED_TEST_SOURCES)
  if(T_SOURCES)
    list(TRANSFORM T_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE sources)
    set_property(DIRECTORY APPEND PROPERTY ORLESK_CLAIMED_TEST_SOURCES ${sources})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(claimed)
      list(REMOVE_ITEM sources ${claimed})
    endif()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} orlesk_testing GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if("binary" IN_LIST T_LABELS)
    add_dependencies(test_${name} orlesk)
  endif()
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 900
    ENVIRONMENT "ORLESK_BINARY=$<TARGET_FILE:orlesk>")
endfunction()
