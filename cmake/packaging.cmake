# SPDX-License-Identifier: GPL-3.0-or-later
# make deb: a Debian package of the install rules, installing under /usr.
set(ZORVEL_MAINTAINER "Zorvel maintainers <maintainers@zorvel.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename the files of a directory into a numbered sequence")
# Lines as they appear under the summary in the control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Zorvel renames every plain file of one directory to a base name, a\n"
       "four-digit sequence number and the file's own extension, in name order,\n"
       "after a confirmation. It goes through temporary names in two passes and\n"
       "never replaces an existing file. Hidden files and subdirectories are\n"
       "left alone.\n"
       ".\n"
       "Dolphin and Thunar offer it in a folder's context menu, and so does\n"
       "Nautilus with python3-nautilus.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZORVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/zorvel/zorvel)
# Files owned by root and readable by all, whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from dpkg-shlibdeps; the windows' Japanese texts need a Japanese font besides, and
# Qt needs its platform plugins (only recommended by libqt6gui6) to open a window at all.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-qpa-plugins")
# Loads the menu items that Nautilus shows for folders.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3-nautilus)

include(CPack)
