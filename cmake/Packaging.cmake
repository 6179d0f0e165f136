# Installing and packaging. `cmake --install` puts the windowless server in
# bin/, the client and the console in games/, and their Data folder in
# share/doodlevox/Data (where DataDir() looks for it
# beside an installed program); `cpack -G DEB` in the build folder makes two
# Debian packages of the same files:
#   doodlevox-server  the windowless server (Qt Core and Network only), its
#                     systemd units, /etc/doodlevox/Server.ini, the word lists
#   doodlevox-client  the client and the server's console (both need a
#                     desktop), the sounds and the About text
# The console plays from the word lists of doodlevox-server, which the client
# package recommends rather than needs.
include(GNUInstallDirs)

set(DV_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(DV_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/doodlevox/Data)

# Both units share one sandbox, written once.
file(READ ${DV_PACKAGING}/systemd/sandbox.conf DV_UNIT_SANDBOX)
foreach(unit doodlevox-server.service doodlevox-server@.service)
  configure_file(${DV_PACKAGING}/systemd/${unit}.in ${CMAKE_BINARY_DIR}/packaging/${unit} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${unit} DESTINATION /lib/systemd/system COMPONENT server)
endforeach()

install(TARGETS doodlevox-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Wordlists DESTINATION ${DV_INSTALL_DATA} COMPONENT server)
# Where the server looks first for its settings (kSystemConfigDir). The room
# password lives here: root alone reads it, the units hand the service a copy.
install(FILES ${DV_PACKAGING}/Server.ini DESTINATION /etc/doodlevox
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT server)

# Games live in games/ (their Data folder is the same ../share/doodlevox/Data).
install(TARGETS Doodlevox_Client Doodlevox_Server RUNTIME DESTINATION games COMPONENT client)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Sound ${CMAKE_SOURCE_DIR}/data/Misc
        DESTINATION ${DV_INSTALL_DATA} COMPONENT client)
install(FILES ${DV_PACKAGING}/doodlevox-client.desktop ${DV_PACKAGING}/doodlevox-server.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
install(FILES ${DV_PACKAGING}/icons/doodlevox-client.svg ${DV_PACKAGING}/icons/doodlevox-server.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT client)

# What Debian asks of every package: its copyright and its changelog.
execute_process(COMMAND gzip -9nc ${DV_PACKAGING}/debian/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
foreach(component server client)
  install(FILES ${DV_PACKAGING}/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/doodlevox-${component} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME doodlevox)
set(CPACK_PACKAGE_VENDOR "Doodlevox")
set(CPACK_PACKAGE_CONTACT "Doodlevox maintainers <maintainers@doodlevox.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server client)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies come from the libraries each package's programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME doodlevox-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "draw-and-guess party game: server for hosts
Players take turns drawing a secret word while the others guess it in the
chat. This package hosts rooms without a display: the doodlevox-server
program, the systemd service doodlevox-server (one room) and the template
doodlevox-server@NAME (more rooms, each with /etc/doodlevox/NAME.ini), the
default settings and the word lists.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${DV_PACKAGING}/debian/server/conffiles;${DV_PACKAGING}/debian/server/postinst;${DV_PACKAGING}/debian/server/prerm;${DV_PACKAGING}/debian/server/postrm")

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME doodlevox-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION games)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION
    "draw-and-guess party game: client and server console
Players take turns drawing a secret word while the others guess it in the
chat. This package holds Doodlevox_Client, the player's program, and
Doodlevox_Server, which hosts a room with an operator console window (its
word lists come with doodlevox-server).")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS doodlevox-server)
include(CPack)
