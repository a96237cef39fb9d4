// Paints Vacillo's editor, in its light or dark theme, into a PNG file: the pictures in docs/ come from
// here. Needs a display (a virtual one will do: xvfb-run).

#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <iostream>

namespace
{
constexpr int scale = 2; // sharp on high-density screens

bool writeSnapshot (bool dark, const juce::File& file)
{
    VacilloAudioProcessor processor;
    auto* theme = processor.parameterTree.getParameter (ParameterTable::darkModeId);
    theme->setValueNotifyingHost (dark ? 1.0f : 0.0f);

    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    // The controls write their value texts through asynchronous notifications: let them arrive.
    auto* messageManager = juce::MessageManager::getInstance();
    juce::Timer::callAfterDelay (200, [messageManager] { messageManager->stopDispatchLoop(); });
    messageManager->runDispatchLoop();

    juce::Image image (juce::Image::ARGB, editor->getWidth() * scale, editor->getHeight() * scale, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        editor->paintEntireComponent (g, true);
    }

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 || (std::string (argv[1]) != "light" && std::string (argv[1]) != "dark"))
    {
        std::cerr << "usage: vacillo-editor-snapshot light|dark FILE.png" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

    if (! writeSnapshot (std::string (argv[1]) == "dark", file))
    {
        std::cerr << "vacillo-editor-snapshot: cannot write " << file.getFullPathName() << std::endl;
        return 1;
    }

    return 0;
}
