# SPDX-License-Identifier: GPL-3.0-or-later
# Where a desktop finds the tool: the program and its launcher, its menu entry, metadata and icons, and the file
# managers' entries, under the usual shared paths.
include(GNUInstallDirs)

install(TARGETS zorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The file managers' entries start the program in a chosen directory through this launcher.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/data/zorvel-open DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/io.github.zorvel.zorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# What software centres show of it.
install(FILES ${PROJECT_SOURCE_DIR}/data/io.github.zorvel.zorvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/zorvel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zorvel.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/zorvel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# A folder's context menu opens the tool on that folder: Dolphin's service menus, Thunar's "Send To" entries and
# Nautilus's Python extensions (with python3-nautilus) are read system-wide from these places. None of them is an
# application entry, so none can become the handler that opens folders.
set(file_managers ${PROJECT_SOURCE_DIR}/data/filemanager)
install(FILES ${file_managers}/kio-servicemenu.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus
        RENAME io.github.zorvel.zorvel.desktop)
install(FILES ${file_managers}/thunar-sendto.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/Thunar/sendto
        RENAME io.github.zorvel.zorvel.desktop)
install(FILES ${file_managers}/nautilus-zorvel.py DESTINATION ${CMAKE_INSTALL_DATADIR}/nautilus-python/extensions
        RENAME zorvel.py)
# Dolphin runs a service menu from the user's own data directory only when the file is executable.
install(CODE "
  set(menu \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/kio/servicemenus/io.github.zorvel.zorvel.desktop\")
  string(FIND \"\${menu}\" \"\$ENV{HOME}/\" in_home)
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND in_home EQUAL 0)
    file(CHMOD \"\${menu}\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ WORLD_READ)
  endif()")
