#include "app/task_runner.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

// One task that was started: what its thread and the main thread share. It
// outlives both the runner and the task, since a change handed over may still
// sit in the main thread's queue when either has gone.
struct TaskRunner::Run {
    std::mutex mutex;
    std::condition_variable changed;
    QObject* receiver = nullptr;  // the runner; alive while not abandoned
    QThread* main_thread = nullptr;
    bool abandoned = false;  // set on the main thread, under the mutex
    std::stop_source stop;
    Task task;
    std::function<void()> when_done;  // main thread only
};

// A thread that runs the tasks of one runner one after the other, so that
// what a task keeps per thread (transform plans, scratch arrays) serves the
// next one. It is retired when the runner abandons the task it runs or goes:
// it then ends once that task returns.
struct TaskRunner::Worker {
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<Run> next;
    bool retired = false;
};

namespace {

// Every worker thread of the process, for wait_for_all_tasks.
struct Threads {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};
Threads& threads() {
    static Threads* t = new Threads;  // never destroyed: threads may end after exit
    return *t;
}

bool default_wait(std::chrono::milliseconds duration, std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    return !cv.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

// Marks `run` abandoned and asks it to stop; a wait in run_on_main returns.
void abandon_run(const std::shared_ptr<TaskRunner::Run>& run) {
    {
        std::lock_guard lock(run->mutex);
        run->abandoned = true;
        run->when_done = nullptr;
    }
    run->stop.request_stop();
    run->changed.notify_all();
}

}  // namespace

TaskRunner::TaskRunner(QObject* parent) : QObject(parent), wait_(default_wait) {}

TaskRunner::~TaskRunner() {
    abandon();
    retire_worker();
}

bool TaskRunner::start(Task task, std::function<void()> when_done) {
    if (run_) return false;
    auto run = std::make_shared<Run>();
    run->receiver = this;
    run->main_thread = thread();
    run->task = std::move(task);
    run->when_done = std::move(when_done);
    run_ = run;
    {
        std::lock_guard lock(stop_mutex_);
        stop_ = run->stop;
    }

    if (!worker_) {
        worker_ = std::make_shared<Worker>();
        {
            std::lock_guard lock(threads().mutex);
            ++threads().running;
        }
        std::thread([worker = worker_, wait = wait_] {
            for (;;) {
                std::shared_ptr<Run> next;
                {
                    std::unique_lock lock(worker->mutex);
                    worker->changed.wait(lock, [&] { return worker->next || worker->retired; });
                    if (!worker->next) break;
                    next = std::move(worker->next);
                }
                Context context(next, wait);
                try {
                    next->task(context);
                } catch (...) {
                    // A task reports its own failures; this only keeps the process up.
                }
                next->task = nullptr;  // lets go of what the task held
                context.post([run = next] {
                    if (auto* runner = static_cast<TaskRunner*>(run->receiver)) runner->finish(run);
                });
            }
            std::lock_guard lock(threads().mutex);
            --threads().running;
            threads().ended.notify_all();
        }).detach();
    }
    {
        std::lock_guard lock(worker_->mutex);
        worker_->next = run;
    }
    worker_->changed.notify_one();
    return true;
}

void TaskRunner::replace(Task task, std::function<void()> when_done) {
    abandon();
    start(std::move(task), std::move(when_done));
}

void TaskRunner::abandon() {
    forget_stop();
    if (!run_) return;
    abandon_run(std::exchange(run_, nullptr));
    // Its thread is busy with the task just abandoned: the next task gets
    // another, and this one ends when the task returns.
    retire_worker();
}

void TaskRunner::retire_worker() {
    if (!worker_) return;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->retired = true;
    }
    worker_->changed.notify_one();
    worker_ = nullptr;
}

void TaskRunner::finish(const std::shared_ptr<Run>& run) {
    if (run != run_) return;  // abandoned meanwhile
    run_ = nullptr;
    forget_stop();
    std::function<void()> done;
    {
        std::lock_guard lock(run->mutex);
        done = std::exchange(run->when_done, nullptr);
    }
    if (done) done();
}

void TaskRunner::request_stop() {
    std::stop_source stop;
    {
        std::lock_guard lock(stop_mutex_);
        stop = stop_;
    }
    stop.request_stop();
}

void TaskRunner::forget_stop() {
    // A stop asked while idle must not reach the next task.
    std::lock_guard lock(stop_mutex_);
    stop_ = std::stop_source(std::nostopstate);
}

void TaskRunner::wait_idle() {
    while (busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void TaskRunner::set_wait(Wait wait) {
    wait_ = wait ? std::move(wait) : Wait(default_wait);
    // A worker takes its pauses when it starts: the next task needs a new one.
    if (!run_) retire_worker();
}

bool TaskRunner::wait_for_all_tasks(std::chrono::milliseconds limit) {
    std::unique_lock lock(threads().mutex);
    return threads().ended.wait_for(lock, limit, [] { return threads().running == 0; });
}

TaskRunner::Context::Context(std::shared_ptr<Run> run, Wait wait)
    : run_(std::move(run)), stop_(run_->stop.get_token()), wait_(std::move(wait)) {}

bool TaskRunner::Context::wait_for(std::chrono::milliseconds duration) const {
    if (stop_.stop_requested()) return false;
    return wait_(duration, stop_) && !stop_.stop_requested();
}

void TaskRunner::Context::post(std::function<void()> f) const {
    std::lock_guard lock(run_->mutex);
    if (run_->abandoned) return;
    // Queued calls to one receiver from one thread run in the order posted;
    // one that arrives after the task was abandoned does nothing.
    QMetaObject::invokeMethod(
        run_->receiver,
        [run = run_, f = std::move(f)] {
            if (!run->abandoned) f();
        },
        Qt::QueuedConnection);
}

bool TaskRunner::Context::run_on_main(std::function<void()> f) const {
    if (QThread::currentThread() == run_->main_thread) {
        if (run_->abandoned) return false;
        f();
        return true;
    }
    auto done = std::make_shared<bool>(false);
    post([run = run_, done, f = std::move(f)] {
        f();
        {
            std::lock_guard lock(run->mutex);
            *done = true;
        }
        run->changed.notify_all();
    });
    std::unique_lock lock(run_->mutex);
    run_->changed.wait(lock, [&] { return *done || run_->abandoned; });
    return *done;
}
