# What `cmake --install` puts where: both programs in bin; with the window, its
# desktop entry and icon where Linux desktops look for them, and its assets in
# share/domainquorvel, where the installed window finds them (bin/../share/domainquorvel).
include(GNUInstallDirs)

install(TARGETS domainquorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(DQ_BUILD_GUI)
    install(TARGETS domainquorvel-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES assets/logo.svg assets/logo-ico.png assets/logo.ico
            DESTINATION ${CMAKE_INSTALL_DATADIR}/domainquorvel)
    if(UNIX AND NOT APPLE)
        install(FILES packaging/linux/domainquorvel.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
        install(FILES assets/logo-ico.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME domainquorvel.png)
        install(FILES assets/logo.svg
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME domainquorvel.svg)
    endif()
endif()
