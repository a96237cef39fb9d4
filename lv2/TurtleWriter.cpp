// Writes the LV2 bundle's description (manifest.ttl, dsp.ttl, ui.ttl) from the parameter table, so that the
// ports hosts see are the parameters the processor has.
//   vacillo-lv2-turtle BUNDLE_FOLDER

#include "Lv2Ports.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Angle brackets make these full Turtle references, ready to be put into the text as they are.
const std::string uri = "<" VACILLO_LV2_URI ">";
const std::string uiUri = "<" VACILLO_LV2_URI ":UI>";
const std::string binary = "<" VACILLO_LV2_BINARY ">";

/** The shortest decimal that reads back as the same float, as Turtle writes a decimal: 0.1, 20.0. */
std::string decimal (float value)
{
    char text[32];

    // For 0.25 the tries are "0", "0.2" and "0.25", and the last reads back equal. If none does,
    // the text with nine decimals is kept.
    for (int decimals = 0; decimals <= 9; ++decimals)
    {
        std::snprintf (text, sizeof (text), "%.*f", decimals, (double) value);

        if (std::strtof (text, nullptr) == value)
            break;
    }

    std::string result (text);
    // 20 already matches as "20", which Turtle would read as an integer; the added ".0" keeps it a
    // decimal.
    return result.find ('.') == std::string::npos ? result + ".0" : result;
}

/** Turtle's string literal, escaped. */
std::string quoted (const std::string& text)
{
    std::string result = "\"";

    for (char c : text)
    {
        // A quote or backslash gets a backslash before it, so a"b becomes a\"b. Other characters
        // pass unchanged, so the text must not hold line breaks.
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }

    return result + "\"";
}

// Maps the parameter table's unit text to the LV2 units vocabulary. A new unit in the table needs
// a case here, since an unknown one ends the program.
std::string unitOf (const FloatParameterInfo& info)
{
    const std::string unit = info.unit;

    if (unit == "Hz")
        return "units:hz";

    if (unit == "%")
        return "units:pc";

    std::fprintf (stderr, "vacillo-lv2-turtle: no LV2 unit for \"%s\" (%s)\n", info.unit, info.id);
    // By now main has already written manifest.ttl, so the exit leaves a bundle without a new
    // dsp.ttl; the exit code tells the build.
    std::exit (1);
}

std::string manifest()
{
    // Holds only what a host needs to find the plug-in and its UI. The seeAlso names must match
    // the files main writes, and both entries name the same binary.
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
        << uri << "\n    a lv2:Plugin , lv2:ModulatorPlugin ;\n    lv2:binary " << binary
        << " ;\n    rdfs:seeAlso <dsp.ttl> .\n\n"
        << uiUri << "\n    a ui:X11UI ;\n    lv2:binary " << binary << " ;\n    rdfs:seeAlso <ui.ttl> .\n";
    return out.str();
}

// Writes one bracketed port without a separator, so the caller puts " , " between ports. Number 1
// is the left channel and 2 the right: the second input gets the symbol audio_in_2.
void writeAudioPort (std::ostream& out, uint32_t index, bool isInput, int number)
{
    const char* direction = isInput ? "In" : "Out";
    // The group's name has to match one of the two that plugin() declares.
    out << "[\n        a lv2:AudioPort , lv2:" << (isInput ? "Input" : "Output") << "Port ;\n        lv2:index "
        << index << " ;\n        lv2:symbol \"audio_" << (isInput ? "in" : "out") << "_" << number
        << "\" ;\n        lv2:name \"Audio " << direction << " " << number << "\" ;\n        pg:group <"
        << VACILLO_LV2_URI ":" << (isInput ? "input" : "output")
        << "_group_1> ;\n        lv2:designation pg:" << (number == 1 ? "left" : "right") << " ;\n    ]";
}

// properties is a finished predicate and object without a closing semicolon, such as "units:unit
// units:hz"; the semicolon is added here, so it must not be empty.
void writeControlPort (std::ostream& out, uint32_t index, const std::string& symbol, const char* name, float minimum,
                       float maximum, float defaultValue, const std::string& properties)
{
    out << "[\n        a lv2:ControlPort , lv2:InputPort ;\n        lv2:index " << index << " ;\n        lv2:symbol "
        << quoted (symbol) << " ;\n        lv2:name " << quoted (name) << " ;\n        lv2:default "
        << decimal (defaultValue) << " ;\n        lv2:minimum " << decimal (minimum) << " ;\n        lv2:maximum "
        << decimal (maximum) << " ;\n        " << properties << " ;\n    ]";
}

std::string plugin()
{
    std::ostringstream out;
    out << "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
           "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
           "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
           "@prefix log:   <http://lv2plug.in/ns/ext/log#> .\n"
           "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
           "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
           "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
           "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

    // Declares the two stereo groups that the audio ports and the main input and output refer to.
    // "input" gives an InputGroup with the symbol input_group_1; the first letter picks the
    // wording.
    for (const char* direction : { "input", "output" })
        out << "<" VACILLO_LV2_URI ":" << direction << "_group_1>\n    a pg:" << (direction[0] == 'i' ? "In" : "Out")
            << "putGroup , pg:StereoGroup ;\n    lv2:name \"" << (direction[0] == 'i' ? "Input" : "Output")
            << "\" ;\n    lv2:symbol \"" << direction << "_group_1\" .\n\n";

    // The minor version rose from the framework's 0 when the plug-in took control ports, so that hosts that
    // find both prefer this bundle to an older copy.
    out << uri << "\n    a lv2:Plugin , lv2:ModulatorPlugin ;\n"
        << "    doap:name " << quoted (VACILLO_NAME) << " ;\n"
        << "    doap:description " << quoted (VACILLO_DESCRIPTION) << " ;\n"
        << "    doap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
        << "    doap:maintainer [\n        foaf:name " << quoted (VACILLO_MAKER) << " ;\n        foaf:homepage <"
        << VACILLO_HOME_PAGE << "> ;\n    ] ;\n"
        << "    doap:release [\n        doap:revision " << quoted (VACILLO_VERSION) << " ;\n    ] ;\n"
        << "    lv2:minorVersion 2 ;\n    lv2:microVersion 0 ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength , log:log "
           ";\n"
        << "    opts:supportedOption bufsz:maxBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui " << uiUri << " ;\n"
        << "    pg:mainInput <" VACILLO_LV2_URI ":input_group_1> ;\n"
        << "    pg:mainOutput <" VACILLO_LV2_URI ":output_group_1> ;\n"
        << "    lv2:port ";

    // The indices come from the same enum that Lv2Plugin::connect switches on, so the description
    // and the code agree on which buffer is which.
    writeAudioPort (out, Lv2Ports::audioInLeft, true, 1);
    out << " , ";
    writeAudioPort (out, Lv2Ports::audioInRight, true, 2);
    out << " , ";
    writeAudioPort (out, Lv2Ports::audioOutLeft, false, 1);
    out << " , ";
    writeAudioPort (out, Lv2Ports::audioOutRight, false, 2);

    // Table entry k becomes port 4 + k, and the plug-in hands that port's value to parameter k.
    // The table's order must therefore match the processor's parameter order.
    for (uint32_t k = 0; k < Lv2Ports::numFloatControls; ++k)
    {
        const auto& info = ParameterTable::floats[k];
        out << " , ";
        writeControlPort (out, Lv2Ports::firstControl + k, Lv2Ports::symbolFor (info.id), info.name, info.minimum,
                          info.maximum, info.defaultValue, "units:unit " + unitOf (info));
    }

    out << " , ";
    // The theme switch comes after the floats: a toggle from 0 to 1, off by default, with no unit.
    writeControlPort (out, Lv2Ports::darkMode, Lv2Ports::symbolFor (ParameterTable::darkModeId),
                      ParameterTable::darkModeName, 0.0f, 1.0f, 0.0f, "lv2:portProperty lv2:toggled");
    // Ends the one long statement that began with the plug-in's URI; lv2:port takes the whole
    // comma-separated list.
    out << " .\n";
    return out.str();
}

/** The editor is a fixed-size X11 window, which the host gives time through the idle interface. Qtractor
    calls it without offering the feature, so it is not required. */
std::string ui()
{
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix ui:  <http://lv2plug.in/ns/extensions/ui#> .\n\n"
        << uiUri
        << "\n    lv2:requiredFeature ui:parent ;\n"
           "    lv2:optionalFeature ui:idleInterface , ui:noUserResize , ui:resize , ui:touch ;\n"
           "    lv2:extensionData ui:idleInterface , ui:noUserResize .\n";
    return out.str();
}

bool write (const std::string& path, const std::string& text)
{
    // Binary mode keeps the line endings as written on every platform. An existing file is
    // replaced, but a missing folder is not created.
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closed before the check because buffered text may only reach the disk now, so a full disk
    // shows up in fail().
    file.close();

    if (file.fail())
    {
        std::perror (("vacillo-lv2-turtle: cannot write " + path).c_str());
        return false;
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: vacillo-lv2-turtle BUNDLE_FOLDER\n");
        return 2;
    }

    const std::string folder = argv[1];
    // Each file is written only if the one before it succeeded, so the first failure stops the
    // rest. The exit code is 0 on success, 1 on a failed write and 2 on wrong usage.
    const bool written = write (folder + "/manifest.ttl", manifest()) && write (folder + "/dsp.ttl", plugin()) &&
                         write (folder + "/ui.ttl", ui());
    return written ? 0 : 1;
}
