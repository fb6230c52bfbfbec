# pal_add_resources(<module> <folder> [NO_INSTALL])
#
# Copies a module's resource folder (see pal/resources.h for its layout) into the build's
# installation tree at trade/res/<module>, where pal::Resources finds it beside
# libpal_gui.so, and installs it there too (not with NO_INSTALL, for test resources).
# Makes the target <module>_resources, which the module's targets may depend on.
function(pal_add_resources module folder)
    cmake_parse_arguments(ARG "NO_INSTALL" "" "" ${ARGN})
    get_filename_component(src ${folder} ABSOLUTE)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${src}/*)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${module}_resources.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${QB_TRADE_DIR}/res/${module}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${files}
        COMMENT "Resources of ${module}")
    add_custom_target(${module}_resources ALL DEPENDS ${stamp})
    if(NOT ARG_NO_INSTALL)
        install(DIRECTORY ${src}/ DESTINATION trade/res/${module})
    endif()
endfunction()
