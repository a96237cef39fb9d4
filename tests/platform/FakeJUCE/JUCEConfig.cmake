# A stand-in for the framework's CMake package that only records what a configure asks of it: the plug-in's
# targets for the formats it is given, the binary data and the modules as empty targets. Nothing configured
# with it is meant to be built. It lets a configure run as on a platform this machine is not, where the
# framework's own CMake would look for that platform's SDKs first.
set(JUCE_VERSION 7.0.5)
set(JUCE_FOUND TRUE)

set(fake_source "${CMAKE_CURRENT_LIST_DIR}/Empty.cpp")

foreach(module audio_processors audio_utils gui_extra recommended_config_flags recommended_warning_flags)
    if(NOT TARGET juce::juce_${module})
        add_library(juce::juce_${module} INTERFACE IMPORTED)
    endif()
endforeach()

function(juce_add_plugin target)
    set(values PRODUCT_NAME VERSION COMPANY_NAME COMPANY_WEBSITE DESCRIPTION BUNDLE_ID PLUGIN_MANUFACTURER_CODE PLUGIN_CODE
        IS_SYNTH NEEDS_MIDI_INPUT NEEDS_MIDI_OUTPUT IS_MIDI_EFFECT EDITOR_WANTS_KEYBOARD_FOCUS AU_MAIN_TYPE
        AU_EXPORT_PREFIX LV2URI COPY_PLUGIN_AFTER_BUILD)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "${values}" "FORMATS;VST3_CATEGORIES")

    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "juce_add_plugin: the stand-in does not know ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    add_library(${target} STATIC "${fake_source}")

    foreach(format IN LISTS ARG_FORMATS)
        if(format STREQUAL "Standalone")
            add_executable(${target}_${format} "${fake_source}")
            set(artefact "$<TARGET_FILE:${target}_${format}>")
        else()
            add_library(${target}_${format} MODULE "${fake_source}")
            set(artefact "${CMAKE_BINARY_DIR}/${target}_artefacts/${format}/${target}.bundle")
        endif()

        set_target_properties(${target}_${format} PROPERTIES JUCE_PLUGIN_ARTEFACT_FILE "${artefact}")
        target_link_libraries(${target}_${format} PRIVATE ${target})
    endforeach()
endfunction()

function(juce_add_binary_data target)
    add_library(${target} STATIC "${fake_source}")
endfunction()
