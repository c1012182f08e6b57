# Prints the built-in font tables from the glyph sheets and compares them with the committed
# source. Run by the test font_tables_match_sheets:
#   cmake -DPRINTER=... -DMANIFEST=... -DGLYPHS=... -DEXPECTED=... -DOUTPUT=... -P this file
foreach(var PRINTER MANIFEST GLYPHS EXPECTED OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_font_tables.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND "${PRINTER}" "${MANIFEST}" "${GLYPHS}"
  OUTPUT_FILE "${OUTPUT}" ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "printing the font tables failed (${result}): ${errors}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED}"
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is not what the glyph sheets give (printed: ${OUTPUT}); "
    "regenerate it with tools/fontgen/regenerate.sh")
endif()
