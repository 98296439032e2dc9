// The built bundle in Carla, a Linux host with a VST3 implementation of its
// own, driven through its C API as Carla's own projects drive it. Carla serves
// the run loop it gives each instance's view on its engine thread, and runs an
// instance's handlers on its main thread while it deletes that instance; its
// unregisterEventHandler drops one registration, and it frees the run loop, and
// the host context it gave the module, with the instance. Instances go one by
// one, with "remove all", and with the engine's close, with their windows
// shown, shown and hidden again, and never shown: nothing crashes, and no step
// takes more than a few seconds.
//
// Each session runs in a process of its own, watched from here, so that a
// crash or a hang fails that session alone, on an X server of its own, so that
// Carla's windows meet no other test's.
#include <gtest/gtest.h>

#include "CarlaHost.h"

#include "tests/host/BareXServer.h"
#include "tests/unit/OwnProcessSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace
{
    namespace Carla = CARLA_BACKEND_NAMESPACE;

    enum class Windows { shown, shownThenHidden, neverShown };

    struct Session
    {
        unsigned instances;
        Windows windows;
    };

    std::string nameOf (const Session& session)
    {
        const char* windows[] = { "Shown", "ShownThenHidden", "NeverShown" };
        return std::to_string (session.instances) + "InstancesWindows" + windows[(int) session.windows];
    }

    void PrintTo (const Session& session, std::ostream* stream)
    {
        *stream << nameOf (session);
    }

    // Set in the process that runs a session.
    constexpr const char* sessionProcessVariable = "VELMORA_CARLA_SESSION";

    // No single step (a removal, the deletion it leads to, the engine's close)
    // may take longer, even under AddressSanitizer on a busy machine.
    constexpr auto stepLimit = std::chrono::seconds (10);

    // Ends this process, naming the step, when a step has not returned in time.
    class StepWatch
    {
    public:
        StepWatch() : watcher ([this] { watch(); }) {}

        ~StepWatch()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                finished = true;
            }

            condition.notify_all();
            watcher.join();
        }

        template <typename Action>
        void step (const std::string& name, Action&& action, std::chrono::milliseconds extra = {})
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                current = name;
                deadline = std::chrono::steady_clock::now() + stepLimit + extra;
            }

            action();

            const std::lock_guard<std::mutex> lock (mutex);
            current.clear();
        }

    private:
        void watch()
        {
            std::unique_lock<std::mutex> lock (mutex);

            while (! finished)
            {
                condition.wait_for (lock, std::chrono::milliseconds (100));

                if (! current.empty() && std::chrono::steady_clock::now() > deadline)
                {
                    std::cerr << "Carla hangs: \"" << current << "\" has not returned after "
                              << stepLimit.count() << " s" << std::endl;
                    std::_Exit (3);
                }
            }
        }

        std::mutex mutex;
        std::condition_variable condition;
        std::string current;
        std::chrono::steady_clock::time_point deadline;
        bool finished = false;
        std::thread watcher;
    };

    // Carla's engine on its dummy driver, whose engine thread serves the run
    // loops of the instances' views; engine_idle on this thread drives the
    // windows and deletes removed instances.
    class Engine
    {
    public:
        explicit Engine (StepWatch& w) : watch (w)
        {
            carla_set_engine_option (handle, Carla::ENGINE_OPTION_PROCESS_MODE, Carla::ENGINE_PROCESS_MODE_CONTINUOUS_RACK, nullptr);
            carla_set_engine_option (handle, Carla::ENGINE_OPTION_PATH_BINARIES, 0, VELMORA_CARLA_DIR "/bin");
            running = carla_engine_init (handle, "Dummy", "velmora");
        }

        ~Engine()
        {
            if (running)
                close();
        }

        void close()
        {
            watch.step ("close the engine", [this] { EXPECT_TRUE (carla_engine_close (handle)) << carla_get_last_error (handle); });
            running = false;
        }

        unsigned count() const   { return carla_get_current_plugin_count (handle); }

        void add (unsigned instances)
        {
            for (unsigned i = 0; i < instances; ++i)
                ASSERT_TRUE (carla_add_plugin (handle, Carla::BINARY_NATIVE, Carla::PLUGIN_VST3, VELMORA_BUNDLE_PATH,
                                               nullptr, nullptr, 0, nullptr, Carla::PLUGIN_OPTIONS_NULL))
                    << carla_get_last_error (handle);

            idle (100, "after adding " + std::to_string (instances) + " instances");
        }

        void show (unsigned instance, bool shown)
        {
            watch.step ((shown ? "show " : "hide ") + std::to_string (instance),
                        [&] { carla_show_custom_ui (handle, instance, shown); });
        }

        // A change from the host that the instance's window draws on its next
        // turn: the engine thread paints it while the main thread goes on.
        void nudge (unsigned instance)
        {
            const auto* ranges = carla_get_parameter_ranges (handle, instance, 0);
            const auto value = carla_get_current_parameter_value (handle, instance, 0);
            carla_set_parameter_value (handle, instance, 0, value > ranges->def ? ranges->min : ranges->max);
        }

        void remove (unsigned instance)
        {
            const auto name = "remove instance " + std::to_string (instance) + " of " + std::to_string (count());
            watch.step (name, [&] { EXPECT_TRUE (carla_remove_plugin (handle, instance)) << carla_get_last_error (handle); });
            idle (200, "after the step \"" + name + "\" (it deletes the instance)");
        }

        void removeAll()
        {
            watch.step ("remove all instances", [&] { EXPECT_TRUE (carla_remove_all_plugins (handle)) << carla_get_last_error (handle); });
            idle (200, "after removing all instances (it deletes them)");
        }

        // Carla's main-thread idle, as its user interface runs it, for a while;
        // the deletion of removed instances happens here.
        void idle (int milliseconds, const std::string& when)
        {
            watch.step ("idle " + when, [&]
            {
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

                do
                {
                    carla_engine_idle (handle);
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                }
                while (std::chrono::steady_clock::now() < end);
            }, std::chrono::milliseconds (milliseconds));
        }

        CarlaHostHandle handle = carla_standalone_host_init();
        bool running = false;

    private:
        StepWatch& watch;
    };

    void openWindows (Engine& engine, const Session& session)
    {
        if (session.windows == Windows::neverShown)
            return;

        for (unsigned i = 0; i < engine.count(); ++i)
        {
            engine.show (i, true);
            engine.idle (80, "after showing a window");
        }

        engine.idle (200, "with the windows shown");

        if (session.windows == Windows::shownThenHidden)
        {
            for (unsigned i = 0; i < engine.count(); ++i)
                engine.show (i, false);

            engine.idle (100, "after hiding the windows");
        }
    }

    // The session itself, in its own process: the instances go one by one,
    // each while the others stay open, the one whose window opened first
    // first, until one is left, which goes with "remove all"; then as many
    // again go with the engine's close.
    void runSession (const Session& session)
    {
        StepWatch watch;
        Engine engine (watch);
        ASSERT_TRUE (engine.running) << carla_get_last_error (engine.handle);

        engine.add (session.instances);
        openWindows (engine, session);

        while (engine.count() > 1)
        {
            const auto before = engine.count();
            engine.nudge (0);
            engine.remove (0);
            ASSERT_EQ (engine.count(), before - 1);
        }

        engine.nudge (0);
        engine.removeAll();
        ASSERT_EQ (engine.count(), 0u);

        engine.add (session.instances);
        openWindows (engine, session);
        engine.nudge (0);
        engine.close();
    }

    class CarlaSessions : public ::testing::TestWithParam<Session> {};
}

TEST_P (CarlaSessions, NoInstanceCrashesOrHangsCarlaWhenItGoes)
{
    if (std::getenv (sessionProcessVariable) != nullptr)
    {
        runSession (GetParam());
        return;
    }

    const HostSupport::BareXServer server;
    ASSERT_FALSE (server.name.empty()) << "Xvfb did not start";

    const auto child = TestSupport::startTestsInOwnProcess (TestSupport::currentTestName(),
                                                            { { sessionProcessVariable, "1" }, { "DISPLAY", server.name.c_str() } });
    ASSERT_GT (child, 0) << "the session's process did not start";

    // A session that hangs is stopped after five minutes.
    EXPECT_TRUE (TestSupport::endedCleanly (TestSupport::waitForProcess (child, std::chrono::minutes (5))));
}

INSTANTIATE_TEST_SUITE_P (InCarla, CarlaSessions,
                          ::testing::Values (Session { 2, Windows::shown },
                                             Session { 2, Windows::shownThenHidden },
                                             Session { 2, Windows::neverShown },
                                             Session { 3, Windows::shown },
                                             Session { 3, Windows::shownThenHidden },
                                             Session { 3, Windows::neverShown }),
                          [] (const auto& test) { return nameOf (test.param); });
