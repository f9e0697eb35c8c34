# Run by CPack on the staged package, before it is packed: adds the copyright file and the
# changelog that only the package carries, and compresses the changelog and the manual pages
# as Debian's policy wants them (gzip -9, no name or time stamp in the header).
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${usr}/bin")
  message(FATAL_ERROR "No staged programs in ${usr}")
endif()

function(compress file)
  execute_process(COMMAND gzip -9 -n -f "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${file}: ${status}")
  endif()
endfunction()

set(docdir "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${docdir}")
file(COPY_FILE "${CPACK_LANSCOUT_DEBIAN_DOCS}/copyright" "${docdir}/copyright")
file(COPY_FILE "${CPACK_LANSCOUT_DEBIAN_DOCS}/changelog" "${docdir}/changelog")
compress("${docdir}/changelog")

file(GLOB pages "${usr}/share/man/man[1-9]/*.[1-9]")
foreach(page IN LISTS pages)
  compress("${page}")
endforeach()
