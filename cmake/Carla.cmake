# Carla, a Linux plug-in host with a VST3 implementation of its own, for the
# tests that run the built bundle in it. Its sources (an archive and a build
# script, kept outside this repository) are looked for in the environment
# variable VELMORA_CARLA_SOURCE, then beside this repository
# (../shared/hosts/carla), then beside the repository it was cloned from. When
# they are found, Carla is built into the build folder as part of the build.
# A Carla already built that way may be named instead with VELMORA_CARLA_DIR,
# as the test script does for its second build, so that one run builds it once.

set (VELMORA_CARLA_DIR "" CACHE PATH "A Carla built by its build script, for the tests in Carla (empty: build one when its sources are found)")

# As many jobs as there are cores, up to the build script's own three.
cmake_host_system_information (RESULT velmora_cores QUERY NUMBER_OF_LOGICAL_CORES)

if (velmora_cores GREATER 3)
    set (velmora_cores 3)
endif()

set (VELMORA_CARLA_JOBS "${velmora_cores}" CACHE STRING "Parallel jobs for building Carla")

function (velmora_find_carla_sources result)
    set (candidates "$ENV{VELMORA_CARLA_SOURCE}" "${PROJECT_SOURCE_DIR}/../shared/hosts/carla")

    find_package (Git QUIET)

    if (GIT_FOUND)
        execute_process (COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" remote get-url origin
                         OUTPUT_VARIABLE origin OUTPUT_STRIP_TRAILING_WHITESPACE
                         RESULT_VARIABLE failed ERROR_QUIET)
        string (REGEX REPLACE "^file://" "" origin "${origin}")

        if (NOT failed AND origin)
            get_filename_component (origin "${origin}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")

            if (IS_DIRECTORY "${origin}")
                list (APPEND candidates "${origin}/../shared/hosts/carla")
            endif()
        endif()
    endif()

    foreach (candidate IN LISTS candidates)
        if (candidate AND EXISTS "${candidate}/build")
            get_filename_component (candidate "${candidate}" ABSOLUTE)
            set (${result} "${candidate}" PARENT_SCOPE)
            return()
        endif()
    endforeach()

    set (${result} "" PARENT_SCOPE)
endfunction()

# Sets the result to the folder of a built (or to be built) Carla, and defines
# the target velmora_carla that builds it; empty when there is no Carla.
function (velmora_use_carla result)
    set (${result} "" PARENT_SCOPE)

    if (VELMORA_CARLA_DIR)
        if (NOT EXISTS "${VELMORA_CARLA_DIR}/bin/libcarla_standalone2.so")
            message (FATAL_ERROR "VELMORA_CARLA_DIR (${VELMORA_CARLA_DIR}) holds no Carla built by its build script")
        endif()

        add_custom_target (velmora_carla)
        set (${result} "${VELMORA_CARLA_DIR}" PARENT_SCOPE)
        return()
    endif()

    velmora_find_carla_sources (sources)

    if (NOT sources)
        message (WARNING "Carla's sources were not found (VELMORA_CARLA_SOURCE, ../shared/hosts/carla beside "
                         "this repository or beside its origin): the tests in Carla are left out.")
        return()
    endif()

    set (carla "${CMAKE_BINARY_DIR}/carla")
    file (GLOB archives "${sources}/carla-*.tar.xz")
    add_custom_command (
        OUTPUT "${carla}/bin/libcarla_standalone2.so"
        COMMAND "${CMAKE_COMMAND}" -E env "JOBS=${VELMORA_CARLA_JOBS}" "${sources}/build" "${carla}"
        DEPENDS "${sources}/build" ${archives}
        COMMENT "Building Carla from ${sources} (a few minutes)"
        USES_TERMINAL)
    add_custom_target (velmora_carla DEPENDS "${carla}/bin/libcarla_standalone2.so")
    set (${result} "${carla}" PARENT_SCOPE)
endfunction()
