# Compiles a target's own sources a few at a time: each group of sources is
# compiled as one translation unit, so the framework's headers, where most of
# each source's compile time goes, are read once a group rather than once a
# source. The framework's own module sources are not touched.
#
# The X11 headers define macros (KeyPress, None, Bool, Status...) over names
# that the framework and our headers use, so a source that includes them,
# directly or through headers of ours, does so after everything else and is
# compiled on its own: in a group, the sources after it would read the
# headers they add under those macros.

set (VELMORA_SOURCES_PER_GROUP 8 CACHE STRING "Own sources compiled together as one translation unit (1: one by one)")

# Whether a file of ours includes the X11 headers, itself or through the
# headers of ours it includes.
function (velmora_includes_x11 file result)
    get_property (known GLOBAL PROPERTY "VELMORA_X11_${file}" SET)

    if (known)
        get_property (answer GLOBAL PROPERTY "VELMORA_X11_${file}")
        set (${result} ${answer} PARENT_SCOPE)
        return()
    endif()

    # Marked as seen first, so that headers including each other end.
    set_property (GLOBAL PROPERTY "VELMORA_X11_${file}" OFF)
    set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file (STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    set (answer OFF)

    foreach (line IN LISTS includes)
        if (line MATCHES "<X11/")
            set (answer ON)
            break()
        endif()

        if (line MATCHES "\"([^\"]+)\"")
            get_filename_component (folder "${file}" DIRECTORY)

            foreach (candidate "${folder}/${CMAKE_MATCH_1}" "${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1}")
                if (EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
                    get_filename_component (candidate "${candidate}" ABSOLUTE)
                    velmora_includes_x11 ("${candidate}" included)

                    if (included)
                        set (answer ON)
                    endif()

                    break()
                endif()
            endforeach()
        endif()

        if (answer)
            break()
        endif()
    endforeach()

    set_property (GLOBAL PROPERTY "VELMORA_X11_${file}" ${answer})
    set (${result} ${answer} PARENT_SCOPE)
endfunction()

function (velmora_compile_in_groups target)
    if (VELMORA_SOURCES_PER_GROUP LESS_EQUAL 1)
        return()
    endif()

    set_target_properties (${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)

    # GCC takes a source included into a group for a header, and warns of every
    # type of it that uses that source's anonymous namespace; compiled alone,
    # the same source gives no such warning.
    if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options (${target} PRIVATE -Wno-subobject-linkage)
    endif()

    set (grouped 0)

    foreach (source IN LISTS ARGN)
        get_filename_component (source "${source}" ABSOLUTE)
        velmora_includes_x11 ("${source}" uses_x11)

        # A source in no group is compiled on its own.
        if (NOT uses_x11)
            math (EXPR group "${grouped} / ${VELMORA_SOURCES_PER_GROUP}")
            math (EXPR grouped "${grouped} + 1")
            set_source_files_properties ("${source}" TARGET_DIRECTORY ${target}
                                         PROPERTIES UNITY_GROUP "${target}_${group}")
        endif()
    endforeach()
endfunction()
