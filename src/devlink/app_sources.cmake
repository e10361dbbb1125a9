target_sources(escdesk_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_channelscan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_conversation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_devicemenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_presence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_receivertool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_settings.cpp
)
