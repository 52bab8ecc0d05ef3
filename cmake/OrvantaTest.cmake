# orvanta_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [LABELS ...])
#
# One GoogleTest executable per area. Every test runs offscreen with its own
# data folder under the build tree and the built resource folder, so tests
# never touch the user's files.
function(orvanta_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Qt6::Core Qt6::Gui)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Fixtures shared by several suites.
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  add_dependencies(${T_NAME} orvanta_resources)
  set(data_home ${CMAKE_BINARY_DIR}/test-data/${T_NAME})
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # List-valued properties (the environment, several labels) do not survive
  # gtest_discover_tests' PROPERTIES, which splits them into loose words; a
  # script that CTest reads after the discovered tests sets them whole.
  set(environment "QT_QPA_PLATFORM=offscreen;XDG_DATA_HOME=${data_home};XDG_CONFIG_HOME=${data_home}/config;ORVANTA_RESOURCES=${ORVANTA_RESOURCE_DIR};ORVANTA_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}")
  set(properties_script ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  set(script "if(${T_NAME}_TESTS)\n  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n")
  # The executable's own name is a label too, so one suite runs with ctest -L (the sanitizer runs).
  string(APPEND script "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS [==[${T_NAME};${T_LABELS}]==])\n")
  string(APPEND script "endif()\n")
  file(WRITE ${properties_script} "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_script})
endfunction()

# orvanta_add_library(<name> <alias> SOURCES ... PUBLIC_LIBS ... PRIVATE_LIBS ...)
function(orvanta_add_library name alias)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  add_library(${alias} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()
