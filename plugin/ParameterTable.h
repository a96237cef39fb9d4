#pragma once

#include <array>
#include <cstddef>

/** One float parameter of the effect, as the plug-in, its editor and the renderer present it. */
struct FloatParameterInfo
{
    const char* id;          // what hosts and saved states know it by: never change it
    const char* name;        // what hosts show
    const char* option;      // the renderer's command-line option
    const char* optionValue; // what the renderer's help calls the option's value
    const char* title;       // the editor's knob title, under its section's title
    const char* unit;        // after the value, in the editor and the renderer's help
    float minimum, maximum, interval;
    float centre; // the value at the middle of the control's travel
    float defaultValue;
    int decimals;           // in the editor, while the value is below 10
    float scale;            // what the plain value is multiplied by before smoothing: 0.01 for percentages
    float smoothingSeconds; // the time constant of its smoother
};

/** The effect's parameters, in the hosts' order: pitch, then dynamics (the editor's "Amplitude"). */
namespace ParameterTable
{
enum Index : size_t
{
    pitchSpeed,
    pitchAmount,
    pitchStereo,
    dynamicsSpeed,
    dynamicsAmount,
    dynamicsStereo,
};

/** The scale of the four percentages, and the smoothers' time constants in seconds: pitch amount glides
    slowly, as its changes bend the pitch. */
inline constexpr float percent = 0.01f;
inline constexpr float fastSmoothing = 0.0025f;
inline constexpr float slowSmoothing = 0.025f;

// clang-format off
inline constexpr std::array<FloatParameterInfo, 6> floats { {
    // id                name               option                value      title     unit  min    max     step    centre default decimals scale    smoothing
    { "pitch speed",     "Pitch speed",     "--pitch-speed",     "HZ",      "Speed",  "Hz", 0.1f,  20.0f,  0.001f, 2.0f,  2.0f,  2,       1.0f,    fastSmoothing },
    { "pitch amount",    "Pitch amount",    "--pitch-amount",    "PERCENT", "Amount", "%",  0.0f,  100.0f, 0.01f,  20.0f, 20.0f, 0,       percent, slowSmoothing },
    { "pitch stereo",    "Pitch stereo",    "--pitch-stereo",    "PERCENT", "Stereo", "%",  0.0f,  100.0f, 0.01f,  50.0f, 50.0f, 0,       percent, fastSmoothing },
    { "dynamics speed",  "Dynamics speed",  "--dynamics-speed",  "HZ",      "Speed",  "Hz", 0.1f,  20.0f,  0.001f, 2.0f,  2.0f,  2,       1.0f,    fastSmoothing },
    { "dynamics amount", "Dynamics amount", "--dynamics-amount", "PERCENT", "Amount", "%",  0.0f,  100.0f, 0.01f,  40.0f, 40.0f, 0,       percent, fastSmoothing },
    { "dynamics stereo", "Dynamics stereo", "--dynamics-stereo", "PERCENT", "Stereo", "%",  0.0f,  100.0f, 0.01f,  50.0f, 50.0f, 0,       percent, fastSmoothing },
} };
// clang-format on

/** The editor's two sections of three controls each. */
inline constexpr std::array<const char*, 2> sectionTitles { "Pitch", "Amplitude" };

inline constexpr const char* darkModeId = "ui dark mode";
inline constexpr const char* darkModeName = "UI Dark Mode";

inline constexpr const FloatParameterInfo& get (Index index) { return floats[index]; }
} // namespace ParameterTable
