# Installing the game like any program of the system: the executable in bin/,
# its data in share/blastline/ (the assets, and the sounds baked from them), a
# desktop entry and an icon. The installed program finds its data from its own
# place (Assets::InstalledData), so `cmake --install build --prefix P` works for
# any P. CPack makes a .deb of the same tree whose dependencies are Debian's
# runtime packages, read by dpkg-shlibdeps from what the program links.

install(TARGETS blastline RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION share/blastline/assets)
if(TARGET baked_sounds)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/sounds/ DESTINATION share/blastline/sounds
          FILES_MATCHING PATTERN "*.pcm")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/dist/blastline.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/blastline.png DESTINATION share/icons/hicolor/256x256/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME blastline)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR "Blastline")
set(CPACK_PACKAGE_CONTACT "Blastline developers <blastline@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D action game: throw explosives at a crowd running for its escape truck")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Read at run time rather than linked: the interface font, and a GL driver for a window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
