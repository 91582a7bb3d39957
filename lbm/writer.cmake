set(LBM_WRITER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lbm_handler_save.cpp
)
