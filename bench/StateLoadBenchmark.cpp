#include "plugin/PluginProcessor.h"
#include "plugin/state/StateLoader.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace
{
constexpr int mebibyte = 1 << 20;

const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";

/** A state block as a host stores it: magic, text length, text, zero byte. */
juce::MemoryBlock makeBlock (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Text of at most `bytes` bytes: the opening, as many pieces as fit, the closing. */
std::string fill (const std::string& opening, const std::function<std::string (int)>& piece, const std::string& closing,
                  int bytes)
{
    std::string text = declaration + opening;

    for (int i = 0;; ++i)
    {
        const auto next = piece (i);

        if ((int) (text.size() + next.size() + closing.size()) > bytes)
            return text + closing;

        text += next;
    }
}

/** The documents that cost the framework's parser most per byte, each about `bytes` long. */
enum Shape
{
    distinctAttributes, // 100,000 of them on one element at 1 MiB
    distinctTags,
    referencesInAValue,
    children,
    deepNestingBehindSlashes,
    numShapes
};

const char* const shapeNames[] = { "distinctAttributes", "distinctTags", "referencesInAValue", "children",
                                   "deepNestingBehindSlashes" };

std::string document (Shape shape, int bytes)
{
    switch (shape)
    {
    case distinctAttributes:
        return fill (
            "<PARAMETERS", [] (int i) { return " a" + std::to_string (i) + "=\"\""; }, "/>", bytes);
    case distinctTags:
        return fill (
            "<PARAMETERS>", [] (int i) { return "<t" + std::to_string (i) + "/>"; }, "</PARAMETERS>", bytes);
    case referencesInAValue:
        return fill (
            "<PARAMETERS a=\"", [] (int) { return "&amp;"; }, "\"/>", bytes);
    case children:
        return fill (
            "<PARAMETERS>", [] (int) { return R"(<PARAM id="old" value="1.0"/>)"; }, "</PARAMETERS>", bytes);
    case deepNestingBehindSlashes:
        return fill (
            "<PARAMETERS>", [] (int) { return R"(<a b="/>/>">)"; }, "", bytes);
    case numShapes:
        break;
    }

    return {};
}

/** Loading or refusing a block of one shape, as a host restores it, at 1 MiB and at the loader's cap. */
void loadState (benchmark::State& state)
{
    const auto shape = (Shape) state.range (0);
    const auto block = makeBlock (document (shape, (int) state.range (1)));
    state.SetLabel (shapeNames[shape]);

    juce::ScopedJuceInitialiser_GUI framework;
    VacilloAudioProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    state.SetBytesProcessed (state.iterations() * (int64_t) block.getSize());
}

/** Saving, as hosts do with every project save, after loading the largest block of one shape. The
    framework writes attributes one by one, each after a search of those already on the element: the
    loader's bound on attributes per element keeps this short. */
void saveLoadedState (benchmark::State& state)
{
    const auto shape = (Shape) state.range (0);
    const auto block = makeBlock (document (shape, StateLoader::largestTextBytes));
    state.SetLabel (shapeNames[shape]);

    juce::ScopedJuceInitialiser_GUI framework;
    VacilloAudioProcessor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());

    for (auto _ : state)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        benchmark::DoNotOptimize (saved.getData());
    }
}

/** The framework alone (its parser and the value tree made from the result), without the loader's
    screening, at growing sizes: what the loader's size cap protects a host from. */
void frameworkParse (benchmark::State& state)
{
    const auto shape = (Shape) state.range (0);
    const auto block = makeBlock (document (shape, (int) state.range (1)));
    state.SetLabel (shapeNames[shape]);

    juce::ScopedJuceInitialiser_GUI framework;

    for (auto _ : state)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        benchmark::DoNotOptimize (juce::ValueTree::fromXml (*xml));
    }
}

/** A saved default state, padded to 1 MiB after its zero byte, with a length field that claims it all. */
void loadPaddedDefault (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    VacilloAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    block.setSize (mebibyte, true);
    const auto length = juce::ByteOrder::swapIfBigEndian ((uint32_t) (mebibyte - 8));
    block.copyFrom (&length, 4, sizeof (length));

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
}

void shapesUpTo (int lastShape, benchmark::internal::Benchmark* benchmark, std::initializer_list<int64_t> sizes)
{
    for (int shape = 0; shape <= lastShape; ++shape)
        for (auto size : sizes)
            benchmark->Args ({ shape, size });
}
} // namespace

BENCHMARK (loadState)
    ->ArgNames ({ "shape", "bytes" })
    ->Apply (
        [] (benchmark::internal::Benchmark* b) {
            shapesUpTo (deepNestingBehindSlashes, b, { mebibyte, StateLoader::largestTextBytes });
        })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (loadPaddedDefault)->Unit (benchmark::kMillisecond);

BENCHMARK (saveLoadedState)->ArgName ("shape")->DenseRange (0, children)->Unit (benchmark::kMillisecond);

// Growth of the framework's own cost; at 1 MiB the worst shapes take seconds. Deep nesting is left out:
// the framework's parser recurses per level and runs out of stack.
BENCHMARK (frameworkParse)
    ->ArgNames ({ "shape", "bytes" })
    ->Apply (
        [] (benchmark::internal::Benchmark* b) {
            shapesUpTo (children, b, { 16 << 10, 64 << 10, 256 << 10 });
        })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
