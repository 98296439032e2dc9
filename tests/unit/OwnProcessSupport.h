// Tests that run again in a process of their own: on another X server, with
// another environment, or watched from outside so that a hang or a runaway
// fails the test instead of the whole run.
#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace TestSupport
{
    // Starts this test program again, running the tests that the filter names,
    // with the environment changed as given (a null value removes the
    // variable). Answers the new process's id, or -1 when it could not be started.
    inline pid_t startTestsInOwnProcess (const std::string& testFilter, const std::map<std::string, const char*>& changes)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        auto filter = "--gtest_filter=" + testFilter;
        char* arguments[] = { const_cast<char*> (self.c_str()), filter.data(), nullptr };

        std::vector<std::string> added;

        for (auto& [name, value] : changes)
            if (value != nullptr)
                added.push_back (name + "=" + value);

        std::vector<char*> environment;

        for (auto** variable = environ; *variable != nullptr; ++variable)
        {
            const auto* equals = std::strchr (*variable, '=');

            if (equals == nullptr || changes.count (std::string (*variable, (size_t) (equals - *variable))) == 0)
                environment.push_back (*variable);
        }

        for (auto& variable : added)
            environment.push_back (variable.data());

        environment.push_back (nullptr);

        pid_t child = 0;
        return posix_spawn (&child, self.c_str(), nullptr, nullptr, arguments, environment.data()) == 0 ? child : -1;
    }

    // Waits for the process, which is stopped when it has not ended within the
    // limit. Answers its wait status, or -1 when it had to be stopped.
    inline int waitForProcess (pid_t child, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;

        while (waitpid (child, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > end)
            {
                kill (child, SIGKILL);
                waitpid (child, &status, 0);
                return -1;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return status;
    }
}
