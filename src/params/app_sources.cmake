target_sources(escdesk_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_pages.cpp
)
