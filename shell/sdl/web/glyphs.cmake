# Writes the browser's table of glyphs (cmake -DRUN=... -DOUT=... -P): runs
# the tool (RUN, a list: node and qo-glyphs.js) and keeps its output only
# when it succeeded, so that a failed run leaves no table behind.
execute_process(COMMAND ${RUN} source OUTPUT_FILE ${OUT}.new RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT}.new)
  message(FATAL_ERROR "qo-glyphs failed: ${result}")
endif()
file(RENAME ${OUT}.new ${OUT})
