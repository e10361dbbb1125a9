target_sources(escdesk_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frminfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmprogress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inputhold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_language.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_menus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_navigation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/programentry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uiservice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets.cpp
)
