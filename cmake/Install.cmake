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
