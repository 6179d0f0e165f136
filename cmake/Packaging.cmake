# Installing and packaging. `cmake --install` puts the programs in bin/ and
# their Data folder in share/doodlevox/Data (where DataDir() looks for it
# beside an installed program); `cpack -G DEB` in the build folder makes a
# Debian package of the same files with the settings in /etc/doodlevox.
include(GNUInstallDirs)

install(TARGETS Doodlevox_Server Doodlevox_Client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doodlevox/Data)
install(FILES packaging/doodlevox-client.desktop packaging/doodlevox-server.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/icons/doodlevox-client.svg packaging/icons/doodlevox-server.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/doodlevox-server.service DESTINATION lib/systemd/system)
# Where the server looks first for its settings (kSystemConfigDir).
install(FILES packaging/Server.ini DESTINATION /etc/doodlevox)

set(CPACK_PACKAGE_NAME doodlevox)
set(CPACK_PACKAGE_VENDOR "Doodlevox")
set(CPACK_PACKAGE_CONTACT "Doodlevox maintainers <maintainers@doodlevox.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draw-and-guess party game: client and server")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Players take turns drawing a secret word while the others guess it in the chat.\n"
       "Doodlevox_Client is the player's program; Doodlevox_Server hosts one room, with an\n"
       "operator console or headless as the doodlevox-server systemd service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Dependencies come from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)
set(CPACK_STRIP_FILES ON)
include(CPack)
