# Builds the framework's VST3 wrapper from a patched copy of its sources.
#
# The wrapper's source is copied into the build folder, its line endings made
# plain and its includes of the module's own helpers pointed back at the
# installed module (they must stay one copy), then every patch is applied with
# GNU patch.
# The result replaces the installed sources of the wrapper's interface target;
# files whose content did not change keep their time stamps, so configuring
# again does not rebuild the wrapper.

find_program (VELMORA_PATCH_PROGRAM patch REQUIRED)

function (velmora_use_patched_vst3_wrapper)
    set (installed "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set (staging "${CMAKE_BINARY_DIR}/framework-patches/staging")
    set (patched "${CMAKE_BINARY_DIR}/framework-patches/juce_audio_plugin_client")

    if (NOT EXISTS "${installed}/VST3/juce_VST3_Wrapper.cpp")
        message (FATAL_ERROR "The framework's VST3 wrapper is not at ${installed}")
    endif()

    file (REMOVE_RECURSE "${staging}")
    file (MAKE_DIRECTORY "${staging}/juce_audio_plugin_client")
    file (COPY "${installed}/VST3" "${installed}/juce_audio_plugin_client_VST3.cpp"
          DESTINATION "${staging}/juce_audio_plugin_client")

    # The framework ships this file with CRLF line endings; the patches are plain text.
    set (wrapper "${staging}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
    file (READ "${wrapper}" text)
    string (REPLACE "\r\n" "\n" text "${text}")
    string (REPLACE "#include \"../utility/" "#include \"${installed}/utility/" text "${text}")
    file (WRITE "${wrapper}" "${text}")

    foreach (patch_file IN LISTS ARGN)
        execute_process (
            COMMAND "${VELMORA_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch
                    -d "${staging}" -i "${patch_file}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if (NOT result EQUAL 0)
            message (FATAL_ERROR "The framework patch ${patch_file} does not apply to ${installed}:\n${output}")
        endif()

        set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
    endforeach()

    # Reject files the patches left behind (rejects, originals), then move the
    # result into place, touching only what changed.
    file (GLOB_RECURSE leftovers "${staging}/*.rej" "${staging}/*.orig")

    if (leftovers)
        message (FATAL_ERROR "The framework patches left ${leftovers}")
    endif()

    file (GLOB_RECURSE staged RELATIVE "${staging}/juce_audio_plugin_client" "${staging}/juce_audio_plugin_client/*")

    foreach (relative IN LISTS staged)
        get_filename_component (folder "${patched}/${relative}" DIRECTORY)
        file (MAKE_DIRECTORY "${folder}")
        file (COPY_FILE "${staging}/juce_audio_plugin_client/${relative}" "${patched}/${relative}" ONLY_IF_DIFFERENT)
    endforeach()

    file (REMOVE_RECURSE "${staging}")

    set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                  "${installed}/VST3/juce_VST3_Wrapper.cpp")

    set_property (TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES
                  "${patched}/juce_audio_plugin_client_VST3.cpp")
endfunction()
