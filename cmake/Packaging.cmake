# The Debian package: `cpack -G DEB` in a build folder makes lanscout_<version>_amd64.deb with
# both programs and everything `cmake --install` puts in place, under /usr.

set(LANSCOUT_MAINTAINER "The Lanscout developers <lanscout@lanscout.example>"
  CACHE STRING "Maintainer field of the Debian package")
set(LANSCOUT_HOMEPAGE "http://${MAKER_HOST}/lsc/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lanscout)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

# The menu entry names the program by its full path under the prefix at install time, so the
# staging must keep the prefix /usr and put the files aside with DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LANSCOUT_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LANSCOUT_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs load libcurl.so.4 at their first transfer instead of linking it, so the library
# scan cannot see it; the package names it.
# libsystemd0 (sd-bus, for the Wi-Fi networks) is loaded at the first Wi-Fi probe likewise.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libsystemd0")
# Loaded only at the first share probe, so the scan of the binaries cannot see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsmbclient")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "run programs by network neighbourhood, and an update wizard
Lanscout ships two desktop programs.
.
lsc tells which network neighbourhood the computer is in and runs a program
accordingly. It keeps named profiles; each names something to look for (a
user name, a directory, a file, a host name or an IPv4 or IPv6 address,
a web address, the default gateway's hardware address, an SMB share, or
the Wi-Fi network the computer is connected to), whether to run when it is
found or when it is not, an optional
once-every-N-days limit, and the program to start. A scan probes each
profile and starts its program when the condition holds; at log-on, or from
the tray every few minutes.
.
freshen is an update wizard for any program that publishes a PAD file: it
reads the installed version, downloads the PAD file, compares the versions
and downloads the new release into a folder the user picks.")

# The package's own documents, the copyright file and the changelog, go into its staging only,
# not into a plain `cmake --install`; the staging also gets its manual pages compressed.
set(debian_docs ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${debian_docs}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${debian_docs}/changelog @ONLY)
set(CPACK_LANSCOUT_DEBIAN_DOCS ${debian_docs})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/stage_docs.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/drop_ldconfig.cmake)

include(CPack)
