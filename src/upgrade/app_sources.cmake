target_sources(escdesk_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_channelupgrade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_filelibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_firmware.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_programming.cpp
)
