target_sources(escdesk_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_calculators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_settingsfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_setupsheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frminput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdfutils.cpp
)
# The setup sheet's stored logo, shown when the logo file beside the program is missing.
qt_add_resources(escdesk_app escdesk_sheet_logo
  PREFIX /sheet
  BASE ${PROJECT_SOURCE_DIR}/resources
  FILES ${PROJECT_SOURCE_DIR}/resources/pdflogo.jpg)
