set(LBM_WRITER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lbm_handler_save.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ilbm_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ilbm_writer.h
  ${CMAKE_CURRENT_LIST_DIR}/color_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_table.h
)
