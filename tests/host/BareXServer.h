// A fresh X server of a test's own, for windows that must not meet another
// test's (or that need a server no client has touched yet).
#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace HostSupport
{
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
