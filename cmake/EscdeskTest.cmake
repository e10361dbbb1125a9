include(GoogleTest)

# escdesk_add_test(<name> LABEL <unit|sim|gui> SOURCES ... LIBS ...)
# Every test runs in its own scratch folder under the build tree, so the
# logs and side files it writes never meet another test's.
function(escdesk_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  escdesk_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} escdesk_test_support GTest::gtest)
  set(workdir ${CMAKE_BINARY_DIR}/testrun/${name})
  file(MAKE_DIRECTORY ${workdir})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${workdir}
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
