# Assembles the OpenFX bundle tree in ${CMAKE_BINARY_DIR}/bundle:
#   <name>.ofx.bundle/Contents/Linux-x86-64/<name>.ofx   the plug-in module
#   <name>.ofx.bundle/Contents/Resources/                 preset files and other resources
#   <name>.ofx.bundle/Contents/apps/                      helper programs
set(KORVELL_BUNDLE_NAME KorvellVarmontBreathOpenCL_x86_64_v7)
set(KORVELL_BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundle/${KORVELL_BUNDLE_NAME}.ofx.bundle)
set(KORVELL_BUNDLE_RESOURCES_DIR ${KORVELL_BUNDLE_DIR}/Contents/Resources)

add_custom_target(korvell_bundle ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVELL_BUNDLE_DIR}/Contents/Linux-x86-64
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVELL_BUNDLE_RESOURCES_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVELL_BUNDLE_DIR}/Contents/apps
    COMMENT "Assembling ${KORVELL_BUNDLE_NAME}.ofx.bundle")

# korvell_bundle_resources(<source dir> <destination below Contents/Resources>)
#   Copies a folder of resources into the bundle whenever one of its files changes.
function(korvell_bundle_resources source_dir destination)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${source_dir}/*)
    set(stamp ${CMAKE_BINARY_DIR}/bundle-stamps/${destination}.stamp)
    string(REPLACE "/" "_" target_suffix ${destination})
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${source_dir} ${KORVELL_BUNDLE_RESOURCES_DIR}/${destination}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bundle-stamps
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${files}
        COMMENT "Copying resources ${destination} into the bundle")
    add_custom_target(korvell_bundle_${target_suffix} DEPENDS ${stamp})
    add_dependencies(korvell_bundle korvell_bundle_${target_suffix})
endfunction()
