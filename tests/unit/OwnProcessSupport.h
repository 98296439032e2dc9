// Tests that run again in a process of their own: on another X server, with
// another environment, or watched from outside so that a hang or a runaway
// fails the test instead of the whole run.
#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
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
    // The filter that names the test now running, and it alone.
    inline std::string currentTestName()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string (test->test_suite_name()) + "." + test->name();
    }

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
    // limit. Answers its wait status, or -1 when it had to be stopped or could
    // not be waited for.
    inline int waitForProcess (pid_t child, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;

        for (pid_t ended; (ended = waitpid (child, &status, WNOHANG)) != child;)
        {
            if (ended < 0 && errno != EINTR)
                return -1;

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

    // Whether a process that startTestsInOwnProcess started, and whose wait
    // status is given (-1: it did not start, or did not end in time), ended
    // cleanly; how it ended when not.
    inline ::testing::AssertionResult endedCleanly (int status)
    {
        if (status == -1)
            return ::testing::AssertionFailure() << "the process did not start, or was stopped at its time limit";

        if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "the process " << (WIFSIGNALED (status) ? "died of signal " + std::to_string (WTERMSIG (status))
                                                                                        : "ended with exit code " + std::to_string (WEXITSTATUS (status)))
                                             << " (see above)";
    }
}
