// The window on an X server that no window manager and no other client has
// touched (a fresh Xvfb, a kiosk, a render box), opened by a host of the
// plainest kind: its own VST3 hosting through the module's factory, a parent
// window made with bare Xlib, and no X error handler, so that Xlib's default
// handler ends the process at the first error the server reports.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/gui/iplugview.h>

#include "tests/host/DirectHost.h"
#include "tests/host/HostFrame.h"
#include "tests/host/HostSupport.h"
#include "tests/unit/WindowSupport.h"


#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using namespace Steinberg;

    // A fresh Xvfb, stopped again when this goes. Its display number is drawn
    // at random far above :0, which programs without a DISPLAY fall back to;
    // a number in use makes the server end at once, and another is tried.
    class BareXServer
    {
    public:
        BareXServer()
        {
            juce::Random random;

            for (int attempt = 0; attempt < 20 && name.empty(); ++attempt)
                start (":" + std::to_string (1000 + random.nextInt (30000)));
        }

        ~BareXServer()
        {
            stop();
        }

        std::string name;   // empty when no server started

    private:
        // Starts a server on the display; it reports through -displayfd once
        // clients can connect.
        void start (const std::string& display)
        {
            int report[2];

            if (pipe2 (report, O_CLOEXEC) != 0)
                return;

            // The server writes its display number to descriptor 3 of its own.
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_adddup2 (&actions, report[1], 3);

            const char* const arguments[] = { "Xvfb", display.c_str(), "-displayfd", "3", "-screen", "0", "1920x1600x24",
                                              "-nolisten", "tcp", "-noreset", nullptr };

            if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, const_cast<char* const*> (arguments), environ) != 0)
                pid = 0;

            posix_spawn_file_actions_destroy (&actions);
            close (report[1]);

            // A number and a line end; the server may take long to start on a busy machine.
            std::string text;
            pollfd wait { report[0], POLLIN, 0 };

            while (pid > 0 && text.size() < 16 && text.find ('\n') == std::string::npos && poll (&wait, 1, 60000) == 1)
            {
                char buffer[16];
                const auto got = read (report[0], buffer, sizeof (buffer));

                if (got <= 0)
                    break;

                text.append (buffer, (size_t) got);
            }

            close (report[0]);

            if (":" + juce::String (text).trim().toStdString() == display)
                name = display;
            else
                stop();
        }

        void stop()
        {
            if (pid > 0)
            {
                kill (pid, SIGTERM);
                waitpid (pid, nullptr, 0);
                pid = 0;
            }
        }

        pid_t pid = 0;
    };
}

TEST (HostOnABareXServer, OpensTheWindowAndDrawsThePanel)
{
    if (std::getenv (HostSupport::untouchedDisplayVariable) == nullptr)
    {
        // The host runs in a process of its own on a server of its own.
        const BareXServer server;
        ASSERT_FALSE (server.name.empty()) << "Xvfb did not start";

        EXPECT_TRUE (HostSupport::endedCleanly (HostSupport::runInOwnProcess ("HostOnABareXServer.*",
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
        return picture.isValid() && DirectHost::distinctColours (picture) > 1000;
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
