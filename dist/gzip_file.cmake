# cmake -DIN=FILE -DOUT=FILE.gz [-DTOOL=EXE -DNAME=TEXT -DVERSION=V] -P gzip_file.cmake
# Compresses IN into OUT as Debian wants it (best compression, no name or time
# stamp in the header). With TOOL, IN is first written as TOOL's man page,
# made by help2man from its --help.
if(TOOL)
  execute_process(
    COMMAND help2man --no-info --section=1 --name=${NAME} --version-string=${VERSION} --help-option=--help ${TOOL}
    OUTPUT_FILE ${IN}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man failed on ${TOOL}: ${status}")
  endif()
endif()
execute_process(COMMAND gzip -9n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${IN}: ${status}")
endif()
