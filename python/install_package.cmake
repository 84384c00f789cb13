# Installs the Python package: the files qvr_files and the module qvr_module
# into <prefix>/<qvr_site>/qvr.  Without qvr_site the interpreter qvr_python
# names the directory for the prefix of this install (qvr_site_script).
if(NOT qvr_site)
  execute_process(COMMAND ${qvr_python} ${qvr_site_script} ${CMAKE_INSTALL_PREFIX}
                  OUTPUT_VARIABLE qvr_site OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
# (file(INSTALL) puts DESTDIR before the destination itself.)
if(IS_ABSOLUTE "${qvr_site}")
  set(qvr_destination "${qvr_site}/qvr")
else()
  set(qvr_destination "${CMAKE_INSTALL_PREFIX}/${qvr_site}/qvr")
endif()
file(INSTALL DESTINATION "${qvr_destination}" TYPE FILE FILES ${qvr_files})
file(INSTALL DESTINATION "${qvr_destination}" TYPE MODULE FILES ${qvr_module})
