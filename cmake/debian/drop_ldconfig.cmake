# Run by CPack on the finished package. CPack adds maintainer scripts that call ldconfig
# whenever a shared object lies anywhere below /usr/lib, even in a private folder. The window
# module in /usr/lib/lanscout is loaded by its full path, never through the linker's cache, so
# the package needs no maintainer scripts at all: the package is unpacked, they are removed,
# and it is packed again with the same files.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}: ${status}")
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
    OUTPUT_QUIET RESULT_VARIABLE status)
  file(REMOVE_RECURSE "${tree}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not pack ${package} again: ${status}")
  endif()
endforeach()
