# Builds parts of the framework from patched copies of their sources: the VST3
# wrapper with its message thread, the X11 window code of juce_gui_basics, and
# the text and directory code of juce_core.
#
# The sources are copied into the build folder, their line endings made plain
# and their includes of the rest of the module pointed back at the installed
# module (it must stay one copy), then every patch is applied with GNU patch.
# The result replaces the installed source of the module's interface target;
# files whose content did not change keep their time stamps, so configuring
# again does not rebuild them.

find_program (VELMORA_PATCH_PROGRAM patch REQUIRED)

# Applies the patch files to the copy staged in staging/<module> (their paths
# start with the module's folder), checks that nothing was left behind, and
# moves the result into the given folder, touching only what changed. A patch
# that does not apply stops the configure.
function (velmora_apply_framework_patches staging patched module)
    foreach (patch_file IN LISTS ARGN)
        execute_process (
            COMMAND "${VELMORA_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch
                    -d "${staging}" -i "${patch_file}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if (NOT result EQUAL 0)
            message (FATAL_ERROR "The framework patch ${patch_file} does not apply to the installed ${module}:\n${output}")
        endif()

        set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
    endforeach()

    # Reject files the patches left behind (rejects, originals), then move the
    # result into place, touching only what changed.
    file (GLOB_RECURSE leftovers "${staging}/*.rej" "${staging}/*.orig")

    if (leftovers)
        message (FATAL_ERROR "The framework patches left ${leftovers}")
    endif()

    file (GLOB_RECURSE staged RELATIVE "${staging}/${module}" "${staging}/${module}/*")

    foreach (relative IN LISTS staged)
        get_filename_component (folder "${patched}/${relative}" DIRECTORY)
        file (MAKE_DIRECTORY "${folder}")
        file (COPY_FILE "${staging}/${module}/${relative}" "${patched}/${relative}" ONLY_IF_DIFFERENT)
    endforeach()

    file (REMOVE_RECURSE "${staging}")
endfunction()

function (velmora_use_patched_vst3_wrapper)
    set (installed "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set (staging "${CMAKE_BINARY_DIR}/framework-patches/staging")
    set (patched "${CMAKE_BINARY_DIR}/framework-patches/juce_audio_plugin_client")

    if (NOT EXISTS "${installed}/VST3/juce_VST3_Wrapper.cpp")
        message (FATAL_ERROR "The framework's VST3 wrapper is not at ${installed}")
    endif()

    # The message thread's header is patched too; the wrapper includes it from
    # beside its own copy, and the module's other utilities from the module.
    set (message_thread "utility/juce_LinuxMessageThread.h")

    file (REMOVE_RECURSE "${staging}")
    file (MAKE_DIRECTORY "${staging}/juce_audio_plugin_client/utility")
    file (COPY "${installed}/VST3" "${installed}/juce_audio_plugin_client_VST3.cpp"
          DESTINATION "${staging}/juce_audio_plugin_client")

    # The framework ships these files with CRLF line endings; the patches are plain text.
    set (wrapper "${staging}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
    file (READ "${wrapper}" text)
    string (REPLACE "\r\n" "\n" text "${text}")
    string (REPLACE "#include \"../utility/" "#include \"${installed}/utility/" text "${text}")
    string (REPLACE "#include \"${installed}/${message_thread}\"" "#include \"../${message_thread}\"" text "${text}")
    file (WRITE "${wrapper}" "${text}")

    file (READ "${installed}/${message_thread}" text)
    string (REPLACE "\r\n" "\n" text "${text}")
    file (WRITE "${staging}/juce_audio_plugin_client/${message_thread}" "${text}")

    velmora_apply_framework_patches ("${staging}" "${patched}" juce_audio_plugin_client ${ARGN})

    set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                  "${installed}/VST3/juce_VST3_Wrapper.cpp" "${installed}/${message_thread}")

    set_property (TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES
                  "${patched}/juce_audio_plugin_client_VST3.cpp")
endfunction()

# Files of a framework module, patched, for the given target only: other
# programs that link the module (the host check, which stands for a host built
# on the stock framework) keep the installed source. The module's source is
# staged too, including everything from the installed module except the
# patched files, which sit next to it.
function (velmora_use_patched_module_files target module)
    cmake_parse_arguments (PARSE_ARGV 2 arg "" "" "FILES;PATCHES")
    set (installed "${JUCE_MODULES_DIR}/${module}")
    set (staging "${CMAKE_BINARY_DIR}/framework-patches/staging")
    set (patched "${CMAKE_BINARY_DIR}/framework-patches/${module}")

    foreach (file IN LISTS arg_FILES)
        if (NOT EXISTS "${installed}/${file}")
            message (FATAL_ERROR "The framework's ${module} source is not at ${installed}/${file}")
        endif()
    endforeach()

    file (REMOVE_RECURSE "${staging}")
    file (MAKE_DIRECTORY "${staging}/${module}")

    file (READ "${installed}/${module}.cpp" text)
    string (REPLACE "\r\n" "\n" text "${text}")
    string (REPLACE "#include \"" "#include \"${installed}/" text "${text}")

    foreach (file IN LISTS arg_FILES)
        string (FIND "${text}" "#include \"${installed}/${file}\"" position)

        if (position EQUAL -1)
            message (FATAL_ERROR "${module}.cpp no longer includes ${file}")
        endif()

        string (REPLACE "#include \"${installed}/${file}\"" "#include \"${file}\"" text "${text}")
    endforeach()

    file (WRITE "${staging}/${module}/${module}.cpp" "${text}")

    foreach (file IN LISTS arg_FILES)
        file (READ "${installed}/${file}" text)
        string (REPLACE "\r\n" "\n" text "${text}")
        file (WRITE "${staging}/${module}/${file}" "${text}")
        set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${installed}/${file}")
    endforeach()

    velmora_apply_framework_patches ("${staging}" "${patched}" ${module} ${arg_PATCHES})

    set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                  "${installed}/${module}.cpp")

    get_target_property (sources ${module} INTERFACE_SOURCES)
    list (FIND sources "${installed}/${module}.cpp" position)

    if (position EQUAL -1)
        message (FATAL_ERROR "${module} no longer compiles ${installed}/${module}.cpp")
    endif()

    list (REMOVE_AT sources ${position})
    list (INSERT sources ${position}
          "$<IF:$<BOOL:$<TARGET_PROPERTY:VELMORA_PATCHED_${module}>>,${patched}/${module}.cpp,${installed}/${module}.cpp>")
    set_property (TARGET ${module} PROPERTY INTERFACE_SOURCES "${sources}")
    set_property (TARGET ${target} PROPERTY VELMORA_PATCHED_${module} ON)
endfunction()

# The X11 window code of juce_gui_basics (the X11 window system, the window
# peers and the drag and drop between applications), patched, for the given
# target only.
function (velmora_use_patched_x11_windowing target)
    velmora_use_patched_module_files (${target} juce_gui_basics
        FILES "native/x11/juce_linux_XWindowSystem.cpp" "native/juce_linux_Windowing.cpp"
              "native/x11/juce_linux_X11_DragAndDrop.cpp"
        PATCHES ${ARGN})
endfunction()
