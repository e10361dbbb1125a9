target_sources(escdesk_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_calculators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_settingsfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_setupsheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frminput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdfutils.cpp
)
