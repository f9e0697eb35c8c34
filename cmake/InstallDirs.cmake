# Where `cmake --install` puts things (the GNU layout, with the documentation folder named in
# small letters as the distribution's packages name theirs), and how the program finds its
# installed documents from its own folder, so that an installation can be moved as a whole.
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR "share/doc/lanscout" CACHE PATH "Documentation (README, HTML manual)" FORCE)
endif()
include(GNUInstallDirs)
file(RELATIVE_PATH LANSCOUT_DOCDIR_FROM_BINDIR
  "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CMAKE_INSTALL_DOCDIR}")
# The Windows installer puts everything into one folder, the documents beside the programs.
if(WIN32)
  set(LANSCOUT_DOCDIR_FROM_BINDIR ".")
endif()
# The same documents as the build makes them, for a program started from the build tree.
set(LANSCOUT_BUILD_DOCDIR "${PROJECT_BINARY_DIR}/data/doc")
# The main window is a module of its own that lsc loads only when it opens the window, found
# from the program's folder; the build tree keeps it at the same place relative to lsc.
set(LANSCOUT_MODULEDIR "lib/lanscout")
file(RELATIVE_PATH LANSCOUT_MODULEDIR_FROM_BINDIR
  "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${LANSCOUT_MODULEDIR}")
# On Windows the window modules are DLLs beside the programs, where Windows also finds the Qt
# DLLs they need.
if(WIN32)
  set(LANSCOUT_MODULEDIR_FROM_BINDIR ".")
endif()
