#include "Processes.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

#if JUCE_LINUX
 #if ! (defined (__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34)))
  #error "Starting programs needs posix_spawn_file_actions_addclosefrom_np (glibc 2.34 or later)"
 #endif
#endif

#include <string>
#include <vector>

namespace Platform
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    namespace
    {
        // The texts as the null-ended list that spawn and exec take; the texts
        // themselves are kept in storage.
        std::vector<char*> argumentList (std::vector<std::string>& storage)
        {
            std::vector<char*> list;

            for (auto& text : storage)
                list.push_back (text.data());

            list.push_back (nullptr);
            return list;
        }
    }
   #endif

   #if JUCE_LINUX
    namespace
    {
        // The settings of a process started from a host: nothing of the host
        // is handed on. Its standard streams read and write /dev/null and every
        // other descriptor is closed (the host's audio devices, session files
        // and sockets stay the host's); every signal is unblocked and has its
        // default action; and it leaves the host's session and process group, so
        // that no terminal or job control of the host reaches it.
        struct SpawnSettings
        {
            SpawnSettings()
            {
                ready = posix_spawn_file_actions_init (&actions) == 0;
                ready = posix_spawnattr_init (&attributes) == 0 && ready;

                sigset_t none, all;
                sigemptyset (&none);
                sigfillset (&all);

                ready = ready
                     && posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0) == 0
                     && posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0) == 0
                     && posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0) == 0
                     && posix_spawn_file_actions_addclosefrom_np (&actions, 3) == 0
                     && posix_spawnattr_setsigmask (&attributes, &none) == 0
                     && posix_spawnattr_setsigdefault (&attributes, &all) == 0
                     && posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF
                                                                 | POSIX_SPAWN_SETSID) == 0;
            }

            ~SpawnSettings()
            {
                posix_spawnattr_destroy (&attributes);
                posix_spawn_file_actions_destroy (&actions);
            }

            posix_spawn_file_actions_t actions;
            posix_spawnattr_t attributes;
            bool ready = false;
        };
    }

    bool startDetached (const juce::StringArray& command)
    {
        if (command.isEmpty() || command[0].isEmpty())
            return false;

        // util-linux's setsid starts the program from a copy of itself and ends
        // at once: the program is left to the system, which waits for it when
        // it finishes. So no finished program stays behind in the host, and
        // nothing of the plug-in has to wait for one that may run long after
        // the host has unloaded the plug-in.
        std::vector<std::string> arguments { "setsid", "--fork", "--" };

        for (auto& argument : command)
            arguments.push_back (argument.toStdString());

        auto argv = argumentList (arguments);

        SpawnSettings settings;
        pid_t starter = 0;

        if (! settings.ready || posix_spawnp (&starter, argv[0], &settings.actions, &settings.attributes, argv.data(), environ) != 0)
            return false;

        int status = 0;

        while (waitpid (starter, &status, 0) < 0)
        {
            // A host that reaps every child itself (or ignores SIGCHLD) took it first.
            if (errno == ECHILD)
                return true;

            if (errno != EINTR)
                return false;
        }

        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }
   #elif JUCE_BSD || JUCE_MAC
    // These systems have no util-linux; the program is started from a copy of
    // a copy of this process, whose parent ends at once.
    bool startDetached (const juce::StringArray& command)
    {
        if (command.isEmpty() || command[0].isEmpty())
            return false;

        // Everything the new processes need is made before the fork: in a copy
        // of a process with many threads only the plainest calls are safe.
        std::vector<std::string> arguments;

        for (auto& argument : command)
            arguments.push_back (argument.toStdString());

        auto argv = argumentList (arguments);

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
