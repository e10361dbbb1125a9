target_sources(escdesk_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frmadjust.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmcurve256.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmcurve64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmgraph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keypointchart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keypointeditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_charts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_curves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow_grids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plotgridwidget.cpp
)
