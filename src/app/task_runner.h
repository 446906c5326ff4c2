#pragma once
// One way to run long work off the main thread (recording, playback, the
// two-microphone acquisition). A runner holds at most one task at a time.
//
//   Main thread:  start(task, when_done) -> false while busy (a second press is
//                 refused at once); busy() true from start() until when_done ran
//                 on the main thread; request_stop() from any thread, never lost
//                 (a stop between start() and the task's first look still counts).
//   The task:     gets a Context: stop_requested() / stop_token() (with
//                 std::stop_callback to wake a blocking call; such callbacks run
//                 on the thread that asks the stop and must not block);
//                 wait_for(d), an interruptible pause (injectable: set_wait());
//                 post(f), a change handed to the main thread, in order;
//                 run_on_main(f), the same and waits until it has been carried
//                 out; false, f not run, when the runner is being destroyed.
//   Destruction:  asks the stop, releases every run_on_main wait, then waits for
//                 the task's end. The main thread never waits otherwise.
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

class QThread;

class TaskRunner : public QObject {
public:
    class Context;
    using Task = std::function<void(Context&)>;
    // Waits `duration` or until `stop` is requested; returns true when the whole
    // duration passed.
    using Wait = std::function<bool(std::chrono::milliseconds duration, std::stop_token stop)>;

    explicit TaskRunner(QObject* parent = nullptr);
    ~TaskRunner() override;
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // Main thread. Runs `task` on a worker thread and then `when_done` on the
    // main thread (also when the task threw). Returns false, and runs nothing,
    // while a task is busy.
    bool start(Task task, std::function<void()> when_done = {});
    // Main thread. From start() until when_done has run.
    bool busy() const { return busy_; }
    // Any thread. Asks the running task to stop; does nothing when idle.
    void request_stop();
    // Main thread, tests and shutdown paths: processes events until idle.
    void wait_idle();
    // Replaces the pauses of wait_for() (tests). Set while idle.
    void set_wait(Wait wait);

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
        // false without running it when the runner is being destroyed.
        bool run_on_main(std::function<void()> f) const;

    private:
        friend class TaskRunner;
        struct Shared;
        Context(std::shared_ptr<Shared> shared, std::stop_token stop, Wait wait)
            : shared_(std::move(shared)), stop_(std::move(stop)), wait_(std::move(wait)) {}
        std::shared_ptr<Shared> shared_;
        std::stop_token stop_;
        Wait wait_;
    };

private:
    void finish();

    std::shared_ptr<Context::Shared> shared_;
    QThread* thread_ = nullptr;
    std::function<void()> when_done_;
    Wait wait_;
    bool busy_ = false;
};
