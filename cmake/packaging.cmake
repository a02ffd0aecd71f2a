# Installation and the Debian package: where `cmake --install` puts the
# door, the odds analyzer, the records tool, the manual pages, the setup guides and the example
# files, and the settings `cpack -G DEB` builds the package with.  The
# targets themselves are defined by the top-level CMakeLists.txt.

include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Programs.  The door is started by a BBS by its full path, so it goes to
# the ordinary program directory, where every service manager's PATH finds
# it too.
install(TARGETS holddraw RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET holddraw-odds)
  install(TARGETS holddraw-odds RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS holddraw-records RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages, compressed the way Debian keeps them (no name or time
# stamp in the gzip header, so the package builds the same twice).
set(holddraw_man_pages holddraw holddraw-records)
if(TARGET holddraw-odds)
  list(APPEND holddraw_man_pages holddraw-odds)
endif()
find_program(HOLDDRAW_GZIP gzip)
set(holddraw_man_outputs)
foreach(page ${holddraw_man_pages})
  set(page_source ${CMAKE_SOURCE_DIR}/docs/${page}.1)
  if(HOLDDRAW_GZIP)
    set(page_output ${CMAKE_BINARY_DIR}/${page}.1.gz)
    add_custom_command(
      OUTPUT ${page_output}
      COMMAND ${HOLDDRAW_GZIP} -9 -n -c ${page_source} > ${page_output}
      DEPENDS ${page_source}
      COMMENT "Compressing the manual page ${page}.1"
      VERBATIM)
  else()
    set(page_output ${page_source})
  endif()
  list(APPEND holddraw_man_outputs ${page_output})
endforeach()
add_custom_target(holddraw_man ALL DEPENDS ${holddraw_man_outputs})
install(FILES ${holddraw_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The sysop's documentation: the README with the pictures it shows, the
# setup guide for each BBS, the licence terms, and the example
# configuration and drop files.  The demo
# launcher builds from the source tree and has no use once installed.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "copyright")
# Each example keeps its place under examples/ and its executable bit
# (found when CMake runs); group and world write bits never reach the
# package.
file(GLOB_RECURSE holddraw_examples CONFIGURE_DEPENDS
     RELATIVE ${CMAKE_SOURCE_DIR}/examples ${CMAKE_SOURCE_DIR}/examples/*)
list(REMOVE_ITEM holddraw_examples run-demo)
foreach(example ${holddraw_examples})
  get_filename_component(example_dir ${example} DIRECTORY)
  set(example_source ${CMAKE_SOURCE_DIR}/examples/${example})
  execute_process(COMMAND test -x ${example_source} RESULT_VARIABLE not_program)
  if(not_program)
    install(FILES ${example_source}
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/${example_dir})
  else()
    install(PROGRAMS ${example_source}
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/${example_dir})
  endif()
endforeach()

# The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "holddraw")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "HoldDraw Project")
set(CPACK_PACKAGE_CONTACT "HoldDraw Project <none>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "video-poker door for Linux bulletin-board systems")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME "holddraw")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "HoldDraw Project <none>")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The example exit-record maker is a Python script; a league's packets
# travel over the BBS's mailer (binkd, or one the BBS runs already).
# libsodium (the league's signatures) comes in through the computed
# dependencies of holddraw-records.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3, binkd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(holddraw_description
    "A BBS starts holddraw for one caller on one node. The caller wagers\n\
minutes of BBS time on Draw Poker, Double Up, Wild Poker or Deuces Wild;\n\
the sysop watches and can step in on the local terminal; the score tables\n\
and bulletins are shared by every node. The door reads DORINFO1.DEF or\n\
DOOR32.SYS drop files and talks to the caller on standard input and\n\
output, an inherited socket, a connection back to the BBS, or a serial\n\
line. Setup guides for several Linux BBS packages come with it.")
if(TARGET holddraw-odds)
  string(APPEND holddraw_description "\n\
The odds analyzer holddraw-odds prints the exact long-run return of each\n\
game style under best play.")
endif()
string(APPEND holddraw_description "\n\
The records tool holddraw-records shows the score tables as text or JSON,\n\
takes a caller out of them, starts the month again and rewrites the\n\
bulletins, safely while nodes play, and carries the month to a league of\n\
BBSes as signed packets over the BBS's own mailer (binkd).")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${holddraw_description}")
include(CPack)
