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
        install(FILES packaging/linux/com.domainquorvel.DomainQuorvel.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
        install(FILES packaging/linux/com.domainquorvel.DomainQuorvel.metainfo.xml
                DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
        foreach(size 48 64 128)
            install(FILES assets/icons/${size}x${size}/domainquorvel.png
                    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        endforeach()
        install(FILES assets/logo-ico.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME domainquorvel.png)
        install(FILES assets/logo.svg
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME domainquorvel.svg)
    endif()
endif()

# Shell completion scripts, made by the built program from its own command tree,
# installed where bash-completion, zsh and fish look for packaged completions.
if(UNIX AND NOT CMAKE_CROSSCOMPILING)
    set(dq_completion_dir ${PROJECT_BINARY_DIR}/completions)
    set(dq_completion_files
        ${dq_completion_dir}/domainquorvel ${dq_completion_dir}/_domainquorvel
        ${dq_completion_dir}/domainquorvel.fish)
    add_custom_command(
        OUTPUT ${dq_completion_files}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dq_completion_dir}/home
        COMMAND ${CMAKE_COMMAND} -E env DOMAIN_QUORVEL_HOME=${dq_completion_dir}/home
                $<TARGET_FILE:domainquorvel> completion bash > ${dq_completion_dir}/domainquorvel
        COMMAND ${CMAKE_COMMAND} -E env DOMAIN_QUORVEL_HOME=${dq_completion_dir}/home
                $<TARGET_FILE:domainquorvel> completion zsh > ${dq_completion_dir}/_domainquorvel
        COMMAND ${CMAKE_COMMAND} -E env DOMAIN_QUORVEL_HOME=${dq_completion_dir}/home
                $<TARGET_FILE:domainquorvel> completion fish > ${dq_completion_dir}/domainquorvel.fish
        DEPENDS domainquorvel
        COMMENT "Shell completion scripts"
        VERBATIM)
    add_custom_target(dq_completions ALL DEPENDS ${dq_completion_files})
    install(FILES ${dq_completion_dir}/domainquorvel
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    install(FILES ${dq_completion_dir}/_domainquorvel
            DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
    install(FILES ${dq_completion_dir}/domainquorvel.fish
            DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endif()

# The manual page, written by the build from the command tree (see src/terminal/manual.*)
# and compressed as Debian keeps manual pages. The date is the release's, so the page
# comes out the same on every build.
if(UNIX AND NOT CMAKE_CROSSCOMPILING)
    set(DQ_RELEASE_DATE "2026-12-16" CACHE STRING "Release date shown in the manual page")
    set(dq_man_dir ${PROJECT_BINARY_DIR}/man)
    add_custom_command(
        OUTPUT ${dq_man_dir}/domainquorvel.1 ${dq_man_dir}/domainquorvel.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dq_man_dir}/home
        COMMAND ${CMAKE_COMMAND} -E env DOMAIN_QUORVEL_HOME=${dq_man_dir}/home
                $<TARGET_FILE:domainquorvel-manual> ${DQ_RELEASE_DATE} > ${dq_man_dir}/domainquorvel.1
        COMMAND gzip -9nc ${dq_man_dir}/domainquorvel.1 > ${dq_man_dir}/domainquorvel.1.gz
        DEPENDS domainquorvel-manual
        COMMENT "Manual page"
        VERBATIM)
    add_custom_target(dq_manual ALL DEPENDS ${dq_man_dir}/domainquorvel.1.gz)
    install(FILES ${dq_man_dir}/domainquorvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    if(DQ_BUILD_GUI)
        add_custom_command(
            OUTPUT ${dq_man_dir}/domainquorvel-gui.1.gz
            COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/linux/domainquorvel-gui.1 > ${dq_man_dir}/domainquorvel-gui.1.gz
            DEPENDS ${PROJECT_SOURCE_DIR}/packaging/linux/domainquorvel-gui.1
            VERBATIM)
        add_custom_target(dq_manual_gui ALL DEPENDS ${dq_man_dir}/domainquorvel-gui.1.gz)
        install(FILES ${dq_man_dir}/domainquorvel-gui.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()

    # The package's copyright file and changelog, where Debian looks for them.
    set(dq_doc_dir ${PROJECT_BINARY_DIR}/doc)
    add_custom_command(
        OUTPUT ${dq_doc_dir}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dq_doc_dir}
        COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${dq_doc_dir}/changelog.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
        COMMENT "Package changelog"
        VERBATIM)
    add_custom_target(dq_doc ALL DEPENDS ${dq_doc_dir}/changelog.gz)
    install(FILES packaging/debian/copyright ${dq_doc_dir}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/domainquorvel)
endif()

# `cpack -G DEB` (scripts/package.sh): a Debian package of the install above.
set(CPACK_PACKAGE_NAME domainquorvel)
set(CPACK_PACKAGE_VENDOR "The Domain Quorvel developers")
set(CPACK_PACKAGE_CONTACT "The Domain Quorvel developers <support@domainquorvel.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check, value and watch internet domain names")
# The long description under the summary line (CPack indents it and marks the blank line).
set(CPACK_PACKAGE_DESCRIPTION
    "Domain Quorvel is for people who research, buy and hold internet domain names.
It checks whether names are free to register (WHOIS first, RDAP as fallback),
scores a name's worth from its text, proposes names and brand look-alikes,
gathers intelligence on registered names and keeps a portfolio watchlist with
expiry and drop alerts and PDF reports.

It has a desktop window (English and Arabic) and a terminal command for every
feature.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://domainquorvel.com")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time (dlopen) rather than linked, so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc-ares2, libcurl4, libhpdf-2.3.0, libfribidi0, libidn2-0, libsqlite3-0, libssl3, libzip4")
if(DQ_BUILD_GUI)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, qt6-translations-l10n, xdg-utils")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
