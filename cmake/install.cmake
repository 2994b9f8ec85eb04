# Where a desktop finds the tool: the program, its menu entry and its icons under the usual shared paths.
include(GNUInstallDirs)

install(TARGETS zorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The file managers' entries start the program in a chosen directory through this launcher.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/data/zorvel-open DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/zorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/zorvel-32.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME zorvel.png)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/zorvel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
