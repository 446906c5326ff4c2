#pragma once
// The one way the window runs work off the main thread: recording, playback,
// the two-microphone acquisition, the sound device's checks, file reading and
// spectra. A runner holds at most one task that counts at a time.
//
//   Main thread:  start(task, when_done) -> false while busy (a second press is
//                 refused at once); replace(task, when_done) abandons the task
//                 that counts, if any, and starts this one at once; abandon()
//                 drops it. busy() is true from start() until when_done ran on
//                 the main thread, or until the task was abandoned.
//                 request_stop() from any thread, never lost (a stop between
//                 start() and the task's first look still counts).
//   The task:     gets a Context: stop_requested() / stop_token() (with
//                 std::stop_callback to wake a blocking call; such callbacks run
//                 on the thread that asks the stop and must not block);
//                 wait_for(d), an interruptible pause (injectable: set_wait());
//                 post(f), a change handed to the main thread, in order;
//                 run_on_main(f), the same and waits until it has been carried
//                 out; false, f not run, once the task was abandoned or the
//                 runner is being destroyed.
//   Abandoning:   a task that is abandoned (replaced, dropped, or its runner
//                 destroyed) is asked to stop and may go on running on its own
//                 thread until it returns; nothing it hands over runs any more,
//                 nor its when_done. So a task owns what it works on (shared
//                 buffers, the device) and reaches its owner only through
//                 post and run_on_main. Nothing ever waits for an abandoned task.
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

class TaskRunner : public QObject {
public:
    class Context;
    using Task = std::function<void(Context&)>;
    // Waits `duration` or until `stop` is requested; returns true when the whole
    // duration passed.
    using Wait = std::function<bool(std::chrono::milliseconds duration, std::stop_token stop)>;

    explicit TaskRunner(QObject* parent = nullptr);
    // Abandons the task that runs, without waiting for it.
    ~TaskRunner() override;
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // Main thread. Runs `task` on a worker thread and then `when_done` on the
    // main thread (also when the task threw). Returns false, and runs nothing,
    // while a task is busy.
    bool start(Task task, std::function<void()> when_done = {});
    // Main thread. Abandons the busy task, if any, and starts `task` at once.
    void replace(Task task, std::function<void()> when_done = {});
    // Main thread. Abandons the busy task, if any: busy() is false on return.
    void abandon();
    // Main thread. From start() until when_done has run, or the task was abandoned.
    bool busy() const { return static_cast<bool>(run_); }
    // Any thread. Asks the running task to stop; does nothing when idle.
    void request_stop();
    // Main thread, tests and benchmarks: processes events until idle.
    void wait_idle();
    // Replaces the pauses of wait_for() (tests). Set while idle.
    void set_wait(Wait wait);

    // Tests, at the end of a process: waits at most `limit` for the tasks of
    // every runner, abandoned ones included, to have returned. True if they did.
    static bool wait_for_all_tasks(std::chrono::milliseconds limit);

    struct Run;
    struct Worker;

    class Context {
    public:
        bool stop_requested() const { return stop_.stop_requested(); }
        std::stop_token stop_token() const { return stop_; }
        // Pauses `duration`; false when a stop cut the pause short (or came
        // before it).
        bool wait_for(std::chrono::milliseconds duration) const;
        // Hands `f` to the main thread without waiting.
        void post(std::function<void()> f) const;
        // Hands `f` to the main thread and waits until it has run. Returns
        // false without running it once the task was abandoned.
        bool run_on_main(std::function<void()> f) const;

    private:
        friend class TaskRunner;
        Context(std::shared_ptr<Run> run, Wait wait);
        std::shared_ptr<Run> run_;
        std::stop_token stop_;
        Wait wait_;
    };

private:
    void finish(const std::shared_ptr<Run>& run);
    void forget_stop();
    void retire_worker();

    std::shared_ptr<Run> run_;  // the task that counts; null when idle
    std::shared_ptr<Worker> worker_;
    Wait wait_;
    // The stop of the task that counts, for request_stop from any thread.
    std::mutex stop_mutex_;
    std::stop_source stop_{std::nostopstate};
};
