#include "Processes.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

#include <string>
#include <vector>

namespace Platform
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    bool startDetached (const juce::StringArray& command)
    {
        if (command.isEmpty() || command[0].isEmpty())
            return false;

        // Everything the new processes need is made before the fork: in a copy
        // of a process with many threads only the plainest calls are safe.
        std::vector<std::string> arguments;

        for (auto& argument : command)
            arguments.push_back (argument.toStdString());

        std::vector<char*> argv;

        for (auto& argument : arguments)
            argv.push_back (argument.data());

        argv.push_back (nullptr);

        sigset_t noSignals;
        sigemptyset (&noSignals);

        const auto devNull = open ("/dev/null", O_RDWR | O_CLOEXEC);
        const auto intermediate = fork();

        if (intermediate == 0)
        {
            // The program's parent ends at once; the system adopts the program
            // and waits for it, so no finished process is left behind.
            const auto program = fork();

            if (program == 0)
            {
                setsid();
                sigprocmask (SIG_SETMASK, &noSignals, nullptr);

                if (devNull >= 0)
                    for (int stream = 0; stream < 3; ++stream)
                        dup2 (devNull, stream);

                execvp (argv[0], argv.data());
                _exit (127);
            }

            _exit (program > 0 ? 0 : 1);
        }

        if (devNull >= 0)
            close (devNull);

        if (intermediate < 0)
            return false;

        int status = 0;

        while (waitpid (intermediate, &status, 0) < 0)
            if (errno != EINTR)
                return false;

        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }
   #else
    bool startDetached (const juce::StringArray& command)
    {
        // Elsewhere a started process does not linger once it has finished.
        juce::ChildProcess process;
        return process.start (command, 0);
    }
   #endif
}
