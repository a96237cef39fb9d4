// The editor as an LV2 host embeds it: the bundle's UI loaded from disk into a parent window of the host's on
// a real X server, given time through its idle interface, and driven with the pointer through XTest.

#include "Lv2Host.h"

#include <gtest/gtest.h>

// After GoogleTest, whose names the X11 headers' macros (None, Bool) would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace
{
/** What the UI asked of the host. */
struct Write
{
    uint32_t port;
    float value;
};

/** Where the editor puts things, in its own coordinates: the centres of the knobs, in the hosts' order,
    and the theme button. */
constexpr int knobY = 144;
constexpr int knobX[] = { 48, 128, 208, 288, 368, 448 };
constexpr int themeButtonX = 417, themeButtonY = 33;

class Lv2Ui : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (host.plugin, nullptr);
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "no X display";

        // A bare display, which no window manager and no toolkit has touched: the UI makes do.
        int event, error, major, minor;
        ASSERT_TRUE (XTestQueryExtension (display, &event, &error, &major, &minor));

        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 600, 300, 0, 0, 0);
        XMapRaised (display, parent);
        XSync (display, False);
        parentFeature.data = reinterpret_cast<void*> (parent);

        loadUi();
        ASSERT_NE (ui, nullptr) << "the UI refused to open";
        waitFor ([this] { return requestedSize.first != 0; });

        // As hosts do when a UI opens: every control port's value.
        for (const auto& symbol : host.controlSymbols())
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (host.plugin, host.port (symbol), &defaultValue, nullptr, nullptr);
            sendPort (host.indexOf (symbol), lilv_node_as_float (defaultValue));
            lilv_node_free (defaultValue);
        }

        idleFor (std::chrono::milliseconds (300));
        writes.clear();
    }

    void TearDown() override
    {
        // The library stays loaded, as hosts keep it: what it keeps for the process's life stays its own.
        if (ui != nullptr)
            descriptor->cleanup (ui);

        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    /** Opens the bundle's UI; Qtractor offers every feature but the idle one, whose calls it makes. */
    void loadUi (bool offerIdleFeature = true)
    {
        LilvUIs* uis = lilv_plugin_get_uis (host.plugin);
        const LilvUI* entry = lilv_uis_get (uis, lilv_uis_begin (uis));
        char* binaryPath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (entry)), nullptr);
        char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (entry)), nullptr);
        if (library == nullptr)
            library = dlopen (binaryPath, RTLD_NOW | RTLD_LOCAL);

        lilv_free (binaryPath);

        if (library != nullptr)
        {
            auto* entryPoint = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
            descriptor = entryPoint != nullptr ? entryPoint (0) : nullptr;
        }

        if (descriptor != nullptr)
        {
            const LV2_Feature* features[] = { &parentFeature, &resizeFeature, &touchFeature,
                                              &idleFeature,   &mapFeature,    nullptr };
            ui = descriptor->instantiate (descriptor, VACILLO_LV2_URI, bundlePath, writeFunction, this, &widget,
                                          features);
            idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        }

        lilv_free (bundlePath);
        lilv_uis_free (uis);
    }

    void sendPort (uint32_t port, float value) { descriptor->port_event (ui, port, sizeof (float), 0, &value); }

    /** Gives the UI time, as a host's GUI loop does, about 30 times a second. */
    void idleFor (std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;

        while (std::chrono::steady_clock::now() < end)
        {
            XSync (display, False);
            ASSERT_EQ (idle->idle (ui), 0);
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
        }
    }

    void waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 100 && ! condition(); ++i)
            idleFor (std::chrono::milliseconds (30));
    }

    void pointer (int x, int y)
    {
        XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
        idleFor (std::chrono::milliseconds (60));
    }

    void button (bool pressed)
    {
        XTestFakeButtonEvent (display, 1, pressed ? True : False, CurrentTime);
        idleFor (std::chrono::milliseconds (60));
    }

    void dragUp (int x, int y, int distance)
    {
        pointer (x, y);
        button (true);

        for (int step = 1; step <= 6; ++step)
            pointer (x, y - distance * step / 6);

        button (false);
    }

    std::vector<float> writesTo (uint32_t port) const
    {
        std::vector<float> values;

        for (const auto& write : writes)
            if (write.port == port)
                values.push_back (write.value);

        return values;
    }

    unsigned long pixel (int x, int y)
    {
        XImage* image = XGetImage (display, parent, x, y, 1, 1, AllPlanes, ZPixmap);
        const auto value = XGetPixel (image, 0, 0) & 0xffffff;
        XDestroyImage (image);
        return value;
    }

    std::vector<unsigned long> pixels (int x, int y, int size)
    {
        std::vector<unsigned long> result;

        for (int j = 0; j < size; j += 2)
            for (int i = 0; i < size; i += 2)
                result.push_back (pixel (x + i, y + j));

        return result;
    }

    Lv2Host host { VACILLO_LV2_FOLDER, VACILLO_LV2_URI };
    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;

    std::vector<Write> writes;
    std::vector<std::pair<uint32_t, bool>> touches;
    std::pair<int, int> requestedSize;

    static void writeFunction (LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol,
                               const void* buffer)
    {
        ASSERT_EQ (size, sizeof (float));
        ASSERT_EQ (protocol, 0u);
        static_cast<Lv2Ui*> (self)->writes.push_back ({ port, *static_cast<const float*> (buffer) });
    }

    LV2UI_Resize resize { this, [] (LV2UI_Feature_Handle self, int width, int height)
                          {
                              static_cast<Lv2Ui*> (self)->requestedSize = { width, height };
                              return 0;
                          } };
    LV2UI_Touch touch { this, [] (LV2UI_Feature_Handle self, uint32_t port, bool grabbed)
                        { static_cast<Lv2Ui*> (self)->touches.emplace_back (port, grabbed); } };

    LV2_Feature parentFeature { LV2_UI__parent, nullptr };
    LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    LV2_Feature touchFeature { LV2_UI__touch, &touch };
    LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    LV2_Feature mapFeature { LV2_URID__map, &host.urids.mapFeature };
};
} // namespace

TEST_F (Lv2Ui, OpensAtTheEditorsSize)
{
    EXPECT_EQ (requestedSize, std::make_pair (496, 224));
    EXPECT_NE (widget, nullptr);
}

TEST_F (Lv2Ui, OpensWhereTheHostOffersNoIdleFeature)
{
    descriptor->cleanup (ui);
    ui = nullptr;
    requestedSize = {};

    loadUi (false);
    ASSERT_NE (ui, nullptr);
    waitFor ([this] { return requestedSize.first != 0; });
    EXPECT_EQ (requestedSize, std::make_pair (496, 224));
}

TEST_F (Lv2Ui, AKnobDraggedIsWrittenToItsPortInsideAGesture)
{
    const auto port = host.indexOf ("pitch_amount");
    dragUp (knobX[1], knobY, 48);

    const auto values = writesTo (port);
    ASSERT_FALSE (values.empty());
    EXPECT_EQ (values.size(), writes.size()) << "only the knob's own port is written";
    EXPECT_GT (values.back(), 30.0f);
    EXPECT_LE (values.back(), 100.0f);

    ASSERT_GE (touches.size(), 2u);
    EXPECT_EQ (touches.front(), std::make_pair (port, true)) << "the gesture begins before the first value";
    EXPECT_EQ (touches.back(), std::make_pair (port, false));
}

TEST_F (Lv2Ui, APortTheHostChangesMovesItsKnob)
{
    const auto before = pixels (knobX[0] - 30, knobY - 30, 60);
    const auto untouched = pixels (knobX[2] - 30, knobY - 30, 60);

    sendPort (host.indexOf ("pitch_speed"), 20.0f);
    idleFor (std::chrono::milliseconds (300));

    EXPECT_NE (pixels (knobX[0] - 30, knobY - 30, 60), before);
    EXPECT_EQ (pixels (knobX[2] - 30, knobY - 30, 60), untouched);
    EXPECT_TRUE (writes.empty()) << "a value from the host is not written back to it";
}

TEST_F (Lv2Ui, TheThemeFollowsItsPortAndTheButtonWritesIt)
{
    constexpr unsigned long light = 0xfcfcfc, dark = 0x323232;
    EXPECT_EQ (pixel (5, 100), light);

    sendPort (host.indexOf ("ui_dark_mode"), 1.0f);
    idleFor (std::chrono::milliseconds (300));
    EXPECT_EQ (pixel (5, 100), dark);
    EXPECT_TRUE (writes.empty());

    // The button tells no one at once, as in every format; the host hears of it when the editor next has
    // time, so that it keeps the theme for the editor's next window.
    pointer (themeButtonX, themeButtonY);
    button (true);
    button (false);
    idleFor (std::chrono::milliseconds (300));
    EXPECT_EQ (pixel (5, 100), light);
    EXPECT_EQ (writesTo (host.indexOf ("ui_dark_mode")), std::vector<float> { 0.0f });

    // The host sets it again after the button did.
    sendPort (host.indexOf ("ui_dark_mode"), 1.0f);
    idleFor (std::chrono::milliseconds (300));
    EXPECT_EQ (pixel (5, 100), dark);
}
