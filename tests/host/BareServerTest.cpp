// The window on an X server that no window manager and no other client has
// touched (a fresh Xvfb, a kiosk, a render box), opened by a host of the
// plainest kind: its own VST3 hosting through the module's factory, a parent
// window made with bare Xlib, and no X error handler, so that Xlib's default
// handler ends the process at the first error the server reports.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/gui/iplugview.h>

#include "tests/host/BareXServer.h"
#include "tests/host/DirectHost.h"
#include "tests/host/HostFrame.h"
#include "tests/host/HostSupport.h"
#include "tests/unit/WindowSupport.h"

#include <cstring>
#include <string>
#include <sys/wait.h>

namespace
{
    using namespace Steinberg;
    using HostSupport::BareXServer;
}

TEST (HostOnABareXServer, OpensTheWindowAndDrawsThePanel)
{
    if (std::getenv (HostSupport::untouchedDisplayVariable) == nullptr)
    {
        // The host runs in a process of its own on a server of its own.
        const BareXServer server;
        ASSERT_FALSE (server.name.empty()) << "Xvfb did not start";

        EXPECT_TRUE (TestSupport::endedCleanly (HostSupport::runInOwnProcess ("HostOnABareXServer.*",
                                                                              { { "DISPLAY", server.name.c_str() },
                                                                                { HostSupport::untouchedDisplayVariable, "1" } })));
        return;
    }

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    ASSERT_EQ (XInternAtom (display, "WM_PROTOCOLS", True), None) << "the server is not untouched";

    const auto parent = DirectHost::openHostWindow (display);

    auto host = std::make_unique<DirectHost::Instance>();
    ASSERT_TRUE (host->ready) << HostSupport::bundlePath;

    // From here on an X error ends the process, as in a host that installs no handler.
    XSetErrorHandler (nullptr);
    XSetIOErrorHandler (nullptr);

    DirectHost::Frame frame (display, parent);
    auto* view = host->controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
    view->setFrame (&frame);

    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultOk);
    XResizeWindow (display, parent, (unsigned int) size.getWidth(), (unsigned int) size.getHeight());
    XSync (display, False);

    ASSERT_EQ (view->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID), kResultTrue);

    // The panel is drawn: its window shows the picture's colours.
    juce::Image picture;
    const auto drawn = TestSupport::stepUntil ([&]
    {
        picture = DirectHost::grabWindow (display, parent);
        return DirectHost::showsPanel (picture);
    }, [&] { frame.serve(); }, 30000);

    if (picture.isValid())
        TestSupport::saveScreenshot (picture, "host-bare-x-server");

    EXPECT_TRUE (drawn) << "the window shows " << (picture.isValid() ? DirectHost::distinctColours (picture) : 0) << " colours";
    EXPECT_EQ (picture.getWidth(), 240);
    EXPECT_EQ (picture.getHeight(), 689);

    DirectHost::closeView (view);
    host.reset();

    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
