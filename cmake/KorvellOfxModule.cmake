# korvell_add_ofx_module(<name> SOURCES ... [DEPS ...] [BUNDLE_DIR <dir>])
#   Builds the OpenFX plug-in module <dir>/<name>.ofx.bundle/Contents/Linux-x86-64/<name>.ofx
#   (default <dir>: the current binary folder). The module exports only OfxGetNumberOfPlugins and
#   OfxGetPlugin: everything else is hidden and the static libraries linked in stay private, so
#   nothing in it can clash with a host's own libraries. The entry points come from
#   korvell_ofx_support, which DEPS must bring in.
set(KORVELL_OFX_VERSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ofx_module.map)

function(korvell_add_ofx_module name)
    cmake_parse_arguments(ARG "" "BUNDLE_DIR" "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_BUNDLE_DIR)
        set(ARG_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} korvell_warnings)
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ".ofx"
        LIBRARY_OUTPUT_DIRECTORY ${ARG_BUNDLE_DIR}/${name}.ofx.bundle/Contents/Linux-x86-64
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${KORVELL_OFX_VERSION_SCRIPT})
    # The entry points live in a static library: ask the linker for them so it pulls them in.
    target_link_options(${name} PRIVATE
        LINKER:--version-script=${KORVELL_OFX_VERSION_SCRIPT}
        LINKER:--undefined=OfxGetNumberOfPlugins
        LINKER:--undefined=OfxGetPlugin
        LINKER:--no-undefined)
    set_property(TARGET ${name} PROPERTY KORVELL_OFX_BUNDLE ${ARG_BUNDLE_DIR}/${name}.ofx.bundle)
endfunction()
