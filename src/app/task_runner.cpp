#include "app/task_runner.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <utility>

// What the runner and its task share; it outlives both, since a change handed
// over may still sit in the main thread's queue when either has gone.
struct TaskRunner::Context::Shared {
    QObject* receiver = nullptr;  // the runner; alive while not closing
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;   // the runner is being destroyed
    std::stop_source stop;  // of the task running now
};

namespace {

bool default_wait(std::chrono::milliseconds duration, std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    return !cv.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

}  // namespace

TaskRunner::TaskRunner(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Context::Shared>()), wait_(default_wait) {
    shared_->receiver = this;
}

TaskRunner::~TaskRunner() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closing = true;
        shared_->stop.request_stop();
    }
    shared_->changed.notify_all();
    if (thread_) {
        // The task can no longer wait for this thread, so this wait ends.
        thread_->wait();
        delete thread_;
    }
}

bool TaskRunner::start(Task task, std::function<void()> when_done) {
    if (busy_) return false;
    busy_ = true;
    when_done_ = std::move(when_done);
    std::stop_token token;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = std::stop_source();
        token = shared_->stop.get_token();
    }
    auto context = std::make_shared<Context>(Context(shared_, token, wait_));
    thread_ = QThread::create([this, context, task = std::move(task)] {
        try {
            task(*context);
        } catch (...) {
            // A task reports its own failures; this only keeps the process up.
        }
        context->post([this] { finish(); });
    });
    thread_->start();
    return true;
}

void TaskRunner::finish() {
    // The task has returned: its thread is at its very end.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    busy_ = false;
    if (auto done = std::exchange(when_done_, nullptr)) done();
}

void TaskRunner::request_stop() {
    std::stop_source stop;
    {
        std::lock_guard lock(shared_->mutex);
        stop = shared_->stop;
    }
    stop.request_stop();
}

void TaskRunner::wait_idle() {
    while (busy_) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void TaskRunner::set_wait(Wait wait) { wait_ = wait ? std::move(wait) : Wait(default_wait); }

bool TaskRunner::Context::wait_for(std::chrono::milliseconds duration) const {
    if (stop_.stop_requested()) return false;
    return wait_(duration, stop_) && !stop_.stop_requested();
}

void TaskRunner::Context::post(std::function<void()> f) const {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closing) return;
    // Queued calls to one receiver from one thread run in the order posted.
    QMetaObject::invokeMethod(shared_->receiver, std::move(f), Qt::QueuedConnection);
}

bool TaskRunner::Context::run_on_main(std::function<void()> f) const {
    if (QThread::currentThread() == shared_->receiver->thread()) {
        f();
        return true;
    }
    auto done = std::make_shared<bool>(false);
    post([shared = shared_, done, f = std::move(f)] {
        f();
        {
            std::lock_guard lock(shared->mutex);
            *done = true;
        }
        shared->changed.notify_all();
    });
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return *done || shared_->closing; });
    return *done;
}
