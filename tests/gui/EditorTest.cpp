/*
 * Opens the plugin's editor on a real processor and checks its layout, texts, colours, hover help
 * and clean closing. The fixture owns both, and the tests decide when to open the editor, so a
 * parameter can be set beforehand. Theme tests change the dark-mode parameter or click the button,
 * then read the result back from the pixels of a snapshot. Hover tests place the desktop's mouse
 * and usually pass the move to the editor by hand. Results that arrive through the message loop
 * need it pumped before they can be checked.
 */
#include "GuiTestHelpers.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "widgets/Colors.h"
#include "widgets/Fonts.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

namespace
{

using Editor = VacilloAudioProcessorEditor;

int textWidth (const char* text)
{
    // Rounds up to whole pixels. The expected bounds are built from this width, so they follow the
    // font instead of fixed numbers.
    return (int) std::ceil (Korvane::Fonts::getStringWidth (*Korvane::Fonts::GetInstance()->smallFont, text));
}

/** Runs the message loop until the condition holds or two seconds have passed. */
template <typename Condition> bool runLoopUntil (Condition condition)
{
    // 40 rounds of 50 ms make the two seconds. The condition is tested before each round, so one
    // that already holds costs no time.
    for (int i = 0; i < 40 && ! condition(); ++i)
        GuiTest::pumpMessages (50);

    // Asks once more, so a change that arrives in the last round still counts. The condition is
    // evaluated repeatedly and must have no side effects.
    return condition();
}

/** Counts what reaches the host and the parameter tree's listeners. */
struct HostSpy : public juce::AudioProcessorListener, public juce::AudioProcessorValueTreeState::Listener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++notifications; }
    // Has to be overridden but isn't counted: it reports changes to the processor's details, not
    // to a parameter's value.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++notifications; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++notifications; }
    void parameterChanged (const juce::String&, float) override { ++notifications; }

    int notifications = 0;
};

class EditorTest : public testing::Test
{
protected:
    // Call editor.reset() before opening a second time: make_unique builds the new editor before
    // the assignment destroys the old one, so for a moment both would be attached to the
    // processor.
    void open() { editor = std::make_unique<Editor> (processor); }

    juce::RangedAudioParameter& darkMode() { return *processor.parameterTree.getParameter ("ui dark mode"); }

    std::array<Korvane::SliderGroup*, 6> groups()
    {
        // Pitch first, then dynamics, each as speed, amount, stereo. The expected texts in the
        // tests are indexed in this order.
        return { &editor->pitchSpeedGroup,    &editor->pitchAmountGroup,    &editor->pitchStereoGroup,
                 &editor->dynamicsSpeedGroup, &editor->dynamicsAmountGroup, &editor->dynamicsStereoGroup };
    }

    // At scale 1 a pixel in the image has the same coordinates as in the editor.
    juce::Image render() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    // Reads the value as a host would find it in a save, not from the live parameter. Returns the
    // attribute's text as written, or an empty string if the block can't be read or has no such
    // child.
    juce::String storedDarkMode()
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

        if (xml != nullptr)
            for (auto* child : xml->getChildIterator())
                if (child->getStringAttribute ("id") == "ui dark mode")
                    return child->getStringAttribute ("value");

        return {};
    }

    // Declared before the editor, so it is destroyed after it. The editor refers to the processor
    // and must go first.
    VacilloAudioProcessor processor;
    std::unique_ptr<Editor> editor;
};

//==============================================================================
TEST_F (EditorTest, LaysOutTheWindowOnce)
{
    open();

    EXPECT_EQ (editor->getWidth(), 496);
    EXPECT_EQ (editor->getHeight(), 224);
    EXPECT_FALSE (editor->isResizable());

    // The six groups are 64 wide and start 80 apart, which leaves gaps of 16; the last ends at 416
    // + 64 = 480, 16 short of the window's edge. The help line starts at 192 and so overlaps the
    // lowest 24 pixels of the groups, which reach down to 216.
    const std::pair<juce::Component*, juce::Rectangle<int>> fixed[] = {
        { &editor->logo, { 16, 16, 32, 32 } },
        { &editor->productNameLabel, { 48, 16, 200, 32 } },
        { &editor->pitchLabel, { 16, 48, 224, 32 } },
        { &editor->amplitudeLabel, { 256, 48, 224, 32 } },
        { &editor->pitchSpeedGroup, { 16, 80, 64, 136 } },
        { &editor->pitchAmountGroup, { 96, 80, 64, 136 } },
        { &editor->pitchStereoGroup, { 176, 80, 64, 136 } },
        { &editor->dynamicsSpeedGroup, { 256, 80, 64, 136 } },
        { &editor->dynamicsAmountGroup, { 336, 80, 64, 136 } },
        { &editor->dynamicsStereoGroup, { 416, 80, 64, 136 } },
        { &editor->helpLabel, { 16, 192, 464, 32 } },
    };

    for (const auto& [component, bounds] : fixed)
    {
        EXPECT_EQ (component->getBounds(), bounds) << component->getTitle();
        EXPECT_EQ (component->getParentComponent(), editor.get());
        EXPECT_TRUE (component->isVisible());
    }

    // The top row from the right: About 16 pixels in, then the button and the version text, 8 apart.
    const auto& about = editor->aboutLink;
    const auto& button = editor->themeButton;
    const auto& version = editor->versionLabel;

    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (496 - 16 - textWidth ("About"), 16, textWidth ("About"), 32));
    // The button is 16 wider than its text and 24 high. Starting at 20, it is centred in the
    // 32-pixel row that begins at 16.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (about.getX() - 8 - (textWidth ("Dark UI") + 16), 20,
                                                         textWidth ("Dark UI") + 16, 24));
    EXPECT_EQ (version.getBounds(),
               juce::Rectangle<int> (button.getX() - 8 - textWidth ("Version 6"), 16, textWidth ("Version 6"), 32));

    // Nothing moves when a host resizes the window anyway.
    editor->setSize (600, 300);
    EXPECT_EQ (editor->helpLabel.getBounds(), juce::Rectangle<int> (16, 192, 464, 32));
    // Still 496 - 16. A layout that followed the new width would put it at 584.
    EXPECT_EQ (about.getRight(), 480);
}

TEST_F (EditorTest, ShowsTextsFontsAndCursors)
{
    open();
    GuiTest::pumpMessages();

    EXPECT_EQ (editor->productNameLabel.getText(), "Korvane Vacillo");
    EXPECT_EQ (editor->productNameLabel.getFont().getHeight(), 20.0f);
    EXPECT_EQ (editor->productNameLabel.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (editor->pitchLabel.getText(), "Pitch");
    EXPECT_EQ (editor->amplitudeLabel.getText(), "Amplitude");
    EXPECT_EQ (editor->helpLabel.getText(), "");
    EXPECT_EQ (editor->helpLabel.getFont().getHeight(), 12.0f);
    EXPECT_EQ (editor->themeButton.getButtonText(), "Dark UI");
    // Compares addresses: the components must use the editor's own look-and-feel objects, not
    // merely equal ones.
    EXPECT_EQ (&editor->themeButton.getLookAndFeel(), &editor->textButtonLookAndFeel);
    EXPECT_EQ (&editor->pitchLabel.getLookAndFeel(), &editor->titleLabelLookAndFeel);
    EXPECT_EQ (&editor->amplitudeLabel.getLookAndFeel(), &editor->titleLabelLookAndFeel);

    const auto hand = juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ (editor->aboutLink.getMouseCursor(), hand);
    EXPECT_EQ (editor->themeButton.getMouseCursor(), hand);
    EXPECT_NE (editor->versionLabel.getMouseCursor(), hand);
    // Checks only that a click handler is set, without calling it. The version text has neither a
    // handler nor the hand cursor.
    EXPECT_TRUE (editor->aboutLink.onClick);
    EXPECT_FALSE (editor->versionLabel.onClick);
    EXPECT_EQ (editor->aboutLink.textColour, Korvane::Colors::blue);

    // Every control at its default, at mid travel.
    const char* titles[] = { "Speed", "Amount", "Stereo", "Speed", "Amount", "Stereo" };
    const char* values[] = { "2.00 Hz", "20 %", "50 %", "2.00 Hz", "40 %", "50 %" };
    const char* accessibleTitles[] = { "Pitch speed",     "Pitch amount",     "Pitch stereo",
                                       "Amplitude speed", "Amplitude amount", "Amplitude stereo" };

    for (size_t i = 0; i < 6; ++i)
    {
        auto& group = *groups()[i];
        EXPECT_EQ (group.titleLabel.getText(), titles[i]);
        EXPECT_EQ (group.valueLabel.getText(), values[i]);
        // The slider's travel isn't linear: the amplitude amount has its default of 40 % at the
        // middle although it reaches 100 %. The tolerance allows for rounding in the conversion.
        EXPECT_NEAR (group.slider.valueToProportionOfLength (group.slider.getValue()), 0.5, 1.0e-4);
        EXPECT_EQ (group.slider.getTitle(), accessibleTitles[i]);
        // Only the beginning is checked here; the hover test compares the full descriptions.
        EXPECT_TRUE (group.slider.getDescription().startsWith ("Controls ")) << i;
    }
}

//==============================================================================
class EditorThemeTest : public EditorTest, public testing::WithParamInterface<bool>
{
protected:
    /** Reads the theme back from the pixels of every themed element. */
    void expectThemeOnScreen (bool isDark)
    {
        // Adds the theme to any failure message below, since a test may call this once for each
        // theme.
        SCOPED_TRACE (isDark ? "dark" : "light");
        const auto ink = Korvane::Colors::ink (isDark);
        const auto paper = Korvane::Colors::background (isDark);
        // One snapshot serves all the pixel checks, so they see the same moment.
        const auto image = render();

        EXPECT_TRUE (GuiTest::pixelIs (image, 4, 4, paper));
        EXPECT_TRUE (GuiTest::pixelIs (image, 490, 218, paper));
        // The logo covers 16 to 48 both ways, so this is the middle of its top edge, one pixel in.
        EXPECT_TRUE (GuiTest::pixelIs (image, 32, 17, ink)) << "logo outline";
        EXPECT_TRUE (GuiTest::hasText (image, editor->productNameLabel.getBounds(), ink, paper)) << "name";
        EXPECT_TRUE (GuiTest::hasText (image, editor->versionLabel.getBounds(), ink, paper)) << "version";
        EXPECT_TRUE (GuiTest::hasText (image, editor->aboutLink.getBounds(), Korvane::Colors::blue, paper));
        EXPECT_TRUE (GuiTest::hasText (image, editor->themeButton.getBounds().reduced (4), ink, paper)) << "button";
        // Leaves out the label's bottom row, y = 79, which holds the rule checked next. The rule
        // is a half-and-half mix of ink and paper.
        EXPECT_TRUE (GuiTest::hasText (image, editor->pitchLabel.getBounds().withTrimmedBottom (1), ink, paper));
        EXPECT_TRUE (GuiTest::pixelIs (image, 100, 79, paper.interpolatedWith (ink, 0.5f))) << "title rule";
        EXPECT_TRUE (GuiTest::pixelIs (image, 300, 79, paper.interpolatedWith (ink, 0.5f))) << "title rule";
        EXPECT_TRUE (GuiTest::hasText (image, editor->helpLabel.getBounds(), ink, paper)) << "help";

        for (auto* group : groups())
        {
            // A slider's bounds are relative to its group, so the group's position is added to get
            // image coordinates.
            const auto knob = group->slider.getBounds() + group->getPosition();
            EXPECT_TRUE (GuiTest::hasText (image, group->titleLabel.getBounds() + group->getPosition(), ink, paper));
            EXPECT_TRUE (GuiTest::hasText (image, group->valueLabel.getBounds() + group->getPosition(), ink, paper));
            EXPECT_TRUE (GuiTest::pixelIs (image, knob.getCentreX() + 28, knob.getCentreY(), ink)) << "ring";
            // The pointer stands straight up only because the controls are at their defaults, the
            // middle of their travel. A test that moves a knob first can't use this check.
            EXPECT_TRUE (GuiTest::pixelIs (image, knob.getCentreX(), knob.getCentreY() - 16, ink)) << "pointer";
            EXPECT_TRUE (GuiTest::pixelIs (image, knob.getCentreX() + 12, knob.getCentreY(), paper)) << "knob";
        }

        // The button names the theme it switches to, not the one on screen.
        EXPECT_EQ (editor->themeButton.getButtonText(), isDark ? "Light UI" : "Dark UI");
        EXPECT_EQ (editor->isInDarkMode, isDark);
    }

    /** Puts a help text on the help line, so that its colour shows. */
    void hoverOverAKnob()
    {
        juce::Desktop::setMousePosition (editor->pitchSpeedGroup.slider.getScreenBounds().getCentre());
        // Called directly, so the help text is there on return without pumping messages. The
        // event's own position is left at zero; the knob is found through the desktop position set
        // above.
        editor->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                             0.0f, 0.0f, 0.0f, editor.get(), editor.get(), juce::Time(), {},
                                             juce::Time(), 0, false));
    }
};

TEST_P (EditorThemeTest, OpensInTheStoredTheme)
{
    const auto isDark = GetParam();
    // Set before opening, so the editor has to pick up the theme while it is built and not through
    // a change message.
    darkMode().setValueNotifyingHost (isDark ? 1.0f : 0.0f);

    open();
    GuiTest::pumpMessages();
    hoverOverAKnob();

    expectThemeOnScreen (isDark);
}

TEST_P (EditorThemeTest, ThemeButtonWritesTheParameterButTellsNoHost)
{
    const auto startsDark = GetParam();
    darkMode().setValueNotifyingHost (startsDark ? 1.0f : 0.0f);
    const auto stored = storedDarkMode();
    open();
    GuiTest::pumpMessages();
    hoverOverAKnob();

    // Registered after the parameter is set up, so that first notification isn't counted.
    HostSpy spy;
    processor.addListener (&spy);
    processor.parameterTree.addParameterListener ("ui dark mode", &spy);
    const auto buttonBounds = editor->themeButton.getBounds();

    // Clicks away from the starting theme and back again, so both directions are covered whichever
    // theme comes first.
    for (const auto isDark : { ! startsDark, startsDark })
    {
        editor->themeButton.triggerClick();
        // triggerClick only posts the click, so the loop has to run before it takes effect. ASSERT
        // stops here on failure, as the checks below would then look at the wrong theme.
        ASSERT_TRUE (runLoopUntil ([&] { return editor->isInDarkMode == isDark; }));

        // The parameter itself must have changed even though the spy hears nothing.
        EXPECT_EQ (darkMode().getValue(), isDark ? 1.0f : 0.0f);
        EXPECT_EQ (editor->themeButton.getBounds(), buttonBounds); // sized once, for "Dark UI"
        EXPECT_EQ (editor->aboutLink.textColour, Korvane::Colors::blue);
        expectThemeOnScreen (isDark);
    }

    EXPECT_EQ (spy.notifications, 0);
    EXPECT_EQ (storedDarkMode(), stored); // the host's copy of the state is left as it was

    // The spy is a local object and dies before the fixture's processor, which would otherwise
    // keep pointers to it.
    processor.parameterTree.removeParameterListener ("ui dark mode", &spy);
    processor.removeListener (&spy);
}

TEST_P (EditorThemeTest, ReopensInTheThemeChosenWithTheButton)
{
    darkMode().setValueNotifyingHost (GetParam() ? 1.0f : 0.0f);
    open();
    editor->themeButton.triggerClick();
    ASSERT_TRUE (runLoopUntil ([&] { return editor->isInDarkMode != GetParam(); }));

    // Closes the first editor completely, so the second can learn the chosen theme only from the
    // processor.
    editor.reset();
    open();

    EXPECT_EQ (editor->isInDarkMode, ! GetParam());
}

// Runs each theme test twice, with false for light and true for dark.
INSTANTIATE_TEST_SUITE_P (LightAndDark, EditorThemeTest, testing::Values (false, true));

//==============================================================================
TEST_F (EditorTest, HostAutomationRecoloursTheOpenWindow)
{
    open();

    // The change is made on the message thread, so the editor must have followed by the time the
    // call returns; no messages are pumped before the checks.
    darkMode().setValueNotifyingHost (1.0f);
    EXPECT_TRUE (editor->isInDarkMode);
    EXPECT_TRUE (editor->logo.isInDarkMode);
    EXPECT_EQ (editor->helpLabel.findColour (juce::Label::textColourId), Korvane::Colors::white);

    darkMode().setValueNotifyingHost (0.0f);
    EXPECT_FALSE (editor->isInDarkMode);
    EXPECT_FALSE (editor->logo.isInDarkMode);
    EXPECT_EQ (editor->helpLabel.findColour (juce::Label::textColourId), Korvane::Colors::black);
}

TEST_F (EditorTest, ChangeFromAnotherThreadIsHandedToTheMessageThread)
{
    open();

    for (const auto isDark : { true, false })
    {
        // join guarantees that the change has been made before the next line. This thread is the
        // message thread and hasn't pumped since, so a handed-over update is still waiting.
        std::thread ([&] { darkMode().setValueNotifyingHost (isDark ? 1.0f : 0.0f); }).join();

        EXPECT_NE (editor->isInDarkMode, isDark); // not touched off the message thread
        EXPECT_TRUE (runLoopUntil ([&] { return editor->isInDarkMode == isDark; }));
        EXPECT_EQ (editor->themeButton.getButtonText(), isDark ? "Light UI" : "Dark UI");
    }
}

TEST_F (EditorTest, ClosingWithAHandOverPendingIsSafe)
{
    open();
    std::thread ([&] { darkMode().setValueNotifyingHost (1.0f); }).join();
    // Destroys the editor while the update is still queued. Pumping afterwards gives it the chance
    // to arrive, and it must not reach the destroyed editor.
    editor.reset();

    GuiTest::pumpMessages();

    open();
    // The parameter kept the value set by the other thread, so a new editor opens dark.
    EXPECT_TRUE (editor->isInDarkMode);
}

TEST_F (EditorTest, RestoredStateSetsTheTheme)
{
    VacilloAudioProcessor other;
    other.parameterTree.getParameter ("ui dark mode")->setValueNotifyingHost (1.0f);
    // A second processor makes the states, so the one under test sees dark mode for the first time
    // when it loads.
    juce::MemoryBlock darkState, lightState;
    other.getStateInformation (darkState);
    other.parameterTree.getParameter ("ui dark mode")->setValueNotifyingHost (0.0f);
    other.getStateInformation (lightState);

    open();

    // Dark comes first because the editor opens light; otherwise the first check would hold before
    // anything was loaded.
    processor.setStateInformation (darkState.getData(), (int) darkState.getSize());
    EXPECT_TRUE (runLoopUntil ([&] { return editor->isInDarkMode; }));

    processor.setStateInformation (lightState.getData(), (int) lightState.getSize());
    EXPECT_TRUE (runLoopUntil ([&] { return ! editor->isInDarkMode; }));
}

//==============================================================================
class EditorHoverTest : public EditorTest
{
protected:
    void SetUp() override
    {
        open();
        GuiTest::pumpMessages();
    }

    void moveMouseTo (juce::Point<int> screenPosition)
    {
        juce::Desktop::setMousePosition (screenPosition);
        // Stops if the system didn't put the mouse where it was asked to, because the help text
        // would then belong to another place. ASSERT needs a function returning void, which is why
        // helpAt is separate. It leaves only this function, so the calling test goes on.
        ASSERT_EQ (juce::Desktop::getMousePosition(), screenPosition);
        editor->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                             screenPosition.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(),
                                             editor.get(), juce::Time(), {}, juce::Time(), 0, false));
    }

    juce::String helpAt (juce::Point<int> screenPosition)
    {
        moveMouseTo (screenPosition);
        // Can be read at once, since moveMouseTo calls the editor directly.
        return editor->helpLabel.getText();
    }
};

TEST_F (EditorHoverTest, KnobsExplainThemselvesUpToTheirLastPixel)
{
    // The version text, the link and the button explain themselves like the knobs; the same
    // strings must also be their accessible descriptions.
    const std::pair<juce::Component*, const char*> helpTexts[] = {
        { &editor->pitchSpeedGroup.slider, "Controls the speed of the pitch modulation." },
        { &editor->pitchAmountGroup.slider, "Controls the amount of pitch modulation." },
        { &editor->pitchStereoGroup.slider, "Controls how much the left channel pitch mod. differs from the right." },
        { &editor->dynamicsSpeedGroup.slider, "Controls the speed of the amplitude modulation." },
        { &editor->dynamicsAmountGroup.slider, "Controls the amount of amplitude modulation." },
        { &editor->dynamicsStereoGroup.slider,
          "Controls how much the left channel amplitude mod. differs from the right." },
        { &editor->versionLabel, "Shows what version of Vacillo you're using." },
        { &editor->aboutLink, "Opens the web page for Korvane Vacillo." },
        { &editor->themeButton, "Switches between light and dark UI." },
    };

    for (const auto& [component, text] : helpTexts)
    {
        const auto area = component->getScreenBounds();

        // Both edges count: a component w pixels wide answers on w + 1 columns.
        for (const auto point :
             { area.getTopLeft(), area.getCentre(), area.getTopRight(), area.getBottomLeft(), area.getBottomRight() })
            EXPECT_EQ (helpAt (point), text) << point.toString();

        EXPECT_EQ (component->getDescription(), text); // what a screen reader says
    }
}

TEST_F (EditorHoverTest, EverythingElseEmptiesTheHelpLine)
{
    const auto& speed = editor->pitchSpeedGroup;
    const auto centreOf = [] (const juce::Component& c) { return c.getScreenBounds().getCentre(); };
    // The points beside a knob lie one pixel beyond the edges that still answer: -1 on the left,
    // +1 below and to the right. { 250, 210 } lies in the gap between the groups that end at 240
    // and begin at 256. The two plain points are right only while the editor sits at the screen's
    // origin.
    const juce::Point<int> elsewhere[] = {
        centreOf (speed.titleLabel),
        centreOf (speed.valueLabel),
        centreOf (editor->dynamicsStereoGroup.valueLabel),
        centreOf (editor->logo),
        centreOf (editor->productNameLabel),
        centreOf (editor->pitchLabel),
        centreOf (editor->amplitudeLabel),
        { 8, 120 },                                                       // the left margin
        speed.slider.getScreenBounds().getTopLeft().translated (-1, 0),   // beside a knob
        speed.slider.getScreenBounds().getBottomLeft().translated (0, 1), // below it
        editor->pitchAmountGroup.slider.getScreenBounds().getTopRight() + juce::Point<int> (1, 0),
        { 250, 210 }, // the bottom
    };

    for (const auto point : elsewhere)
    {
        // Without this, a line that was empty already would pass even if the move didn't clear it.
        helpAt (centreOf (editor->pitchStereoGroup.slider)); // some text first
        EXPECT_EQ (helpAt (point), "") << point.toString();
    }
}

TEST_F (EditorHoverTest, LogoAnimatesUnderTheMouseAndFinishesItsCycleAfter)
{
    auto& logo = editor->logo;
    EXPECT_FALSE (logo.isTimerRunning());

    moveMouseTo (logo.getScreenBounds().getCentre());
    EXPECT_TRUE (logo.isTimerRunning());
    EXPECT_FALSE (logo.stopRequested);

    // Steps the animation by hand. The message loop isn't run here, so the timer can't add frames
    // of its own and the count is exact.
    logo.timerCallback();
    logo.timerCallback();
    moveMouseTo (logo.getScreenBounds().getBottomRight()); // still on it, edges included
    logo.timerCallback();
    EXPECT_EQ (logo.frameCount, 3);
    EXPECT_TRUE (logo.isTimerRunning());

    moveMouseTo (logo.getScreenBounds().getBottomRight().translated (1, 0));
    // Leaving only asks for a stop; the timer keeps running until the cycle is complete.
    EXPECT_TRUE (logo.stopRequested);

    // From frame 3 the cycle goes on to 4 and wraps to 0, so it has five frames. The timer must
    // still run before each step and stop on reaching 0.
    for (const auto frame : { 4, 0 })
    {
        EXPECT_TRUE (logo.isTimerRunning());
        logo.timerCallback();
        EXPECT_EQ (logo.frameCount, frame);
    }

    EXPECT_FALSE (logo.isTimerRunning());
}

TEST_F (EditorHoverTest, MovesOverOtherComponentsReachTheEditor)
{
    // A window of the host's under the mouse: the editor hears moves over it as a global mouse listener.
    juce::Component hostWindow;
    // As large as the editor and at the origin, so the knob's screen position lies inside this
    // window. It must be visible before the mouse is moved over it.
    hostWindow.setBounds (0, 0, 496, 224);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);

    juce::Desktop::setMousePosition (editor->pitchAmountGroup.slider.getScreenBounds().getCentre());

    // mouseMove isn't called by hand here: the move has to travel through the desktop, and so
    // through the message loop.
    EXPECT_TRUE (
        runLoopUntil ([&] { return editor->helpLabel.getText() == "Controls the amount of pitch modulation."; }));
}

//==============================================================================
TEST_F (EditorTest, OpeningAndClosingLeavesNoListenerBehind)
{
    // Build every editor in the same storage and wipe it after each: a listener left behind would be called
    // on wiped memory below, and crash.
    struct alignas (Editor) Storage
    {
        // Raw bytes with the editor's size and alignment, so an editor can be built in them and
        // destroyed without freeing the memory.
        std::byte bytes[sizeof (Editor)];
    };
    auto storage = std::make_unique<Storage>();

    for (int i = 0; i < 50; ++i)
    {
        auto* opened = new (storage->bytes) Editor (processor);
        // Destroyed by an explicit call, because the memory belongs to storage and must not be
        // deleted through this pointer.
        opened->~Editor();
        // Without the wipe, a forgotten listener could go unnoticed by working on the remains of
        // the old editor.
        std::memset (storage->bytes, 0, sizeof (storage->bytes));
    }

    // Calls whatever still listens to the parameter. The mouse moves below do the same for global
    // mouse listeners.
    darkMode().setValueNotifyingHost (1.0f);
    darkMode().setValueNotifyingHost (0.0f);

    juce::Component hostWindow;
    hostWindow.setBounds (0, 0, 200, 200);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);

    // Consecutive points differ, so each is a real move, and the pause gives the desktop time to
    // report it.
    for (const auto point : { juce::Point<int> (50, 50), juce::Point<int> (60, 70), juce::Point<int> (20, 30) })
    {
        juce::Desktop::setMousePosition (point);
        GuiTest::pumpMessages (150);
    }

    // Getting here without a crash is the result; there is no value to compare.
    SUCCEED();
}

} // namespace
