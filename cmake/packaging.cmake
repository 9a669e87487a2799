# The Debian package (cpack -G DEB) of what `cmake --install` puts in place:
# the programs and the desktop files install themselves where they are built.
# Included at the end of the top-level CMakeLists.txt.

set(QUILLAMET_PACKAGE_CONTACT "Quillamet developers <quillamet@example.org>"
  CACHE STRING "Maintainer of the Debian package: name <address>")

set(CPACK_PACKAGE_NAME quillamet)
set(CPACK_PACKAGE_VENDOR "Quillamet developers")
set(CPACK_PACKAGE_CONTACT "${QUILLAMET_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the pictures stored on a game disc")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillamet shows the bromides, battle-scene backgrounds and character faces\nkept in the data file of one game disc, one at a time, and saves the picture\non show as a 16-bit BMP file.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries come from the binaries; Qt loads its platform plugins (xcb,
# wayland) at run time, where dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The window's fonts, and Qt's own texts (the save dialog's) in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-noto-cjk")

include(CPack)
