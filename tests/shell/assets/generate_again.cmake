# Runs the page-file generator again and compares its output with the build's.
execute_process(
  COMMAND ${GENERATOR} ${OUTPUT} ${PAGE_FOLDER} ${FILES}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${OUTPUT}
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "a second run of the generator wrote different bytes")
endif()
