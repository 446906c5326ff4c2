// The task runner: one task at a time, changes handed to the main thread in
// order, stops never lost, and a destruction that never hangs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "app/task_runner.h"

using namespace std::chrono_literals;

namespace {

bool sur_le_fil_principal() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

TEST(TaskRunner, RunsOffTheMainThreadThenEndsOnIt) {
    TaskRunner runner;
    std::promise<void> relache;
    auto attente = relache.get_future().share();
    bool tache_hors_fil = false;
    bool fin_sur_fil = false;
    ASSERT_TRUE(runner.start(
        [&](TaskRunner::Context&) {
            tache_hors_fil = !sur_le_fil_principal();
            attente.wait();
        },
        [&] { fin_sur_fil = sur_le_fil_principal() && !runner.busy(); }));
    // Busy at once, before the worker has done anything: a second press is refused.
    EXPECT_TRUE(runner.busy());
    bool seconde = false;
    EXPECT_FALSE(runner.start([&](TaskRunner::Context&) { seconde = true; }));
    relache.set_value();
    runner.wait_idle();
    EXPECT_TRUE(tache_hors_fil);
    EXPECT_TRUE(fin_sur_fil);
    EXPECT_FALSE(seconde);
    // Idle again: the next task runs.
    EXPECT_TRUE(runner.start([&](TaskRunner::Context&) { seconde = true; }));
    runner.wait_idle();
    EXPECT_TRUE(seconde);
}

TEST(TaskRunner, HandsChangesToTheMainThreadInOrder) {
    TaskRunner runner;
    std::vector<int> vus;  // main thread only
    std::vector<bool> deja_faits;
    runner.start([&](TaskRunner::Context& c) {
        for (int i = 0; i < 200; ++i) {
            if (i % 3 == 0) {
                const std::size_t avant = i;
                // run_on_main returns once the change has been carried out.
                c.run_on_main([&, i] {
                    EXPECT_TRUE(sur_le_fil_principal());
                    vus.push_back(i);
                });
                deja_faits.push_back(vus.size() == avant + 1);
            } else {
                c.post([&, i] { vus.push_back(i); });
            }
        }
    });
    runner.wait_idle();
    ASSERT_EQ(vus.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(vus[i], i);
    for (bool fait : deja_faits) EXPECT_TRUE(fait);
}

TEST(TaskRunner, AStopIsNeverLost) {
    TaskRunner runner;
    std::promise<void> demande;
    auto demande_faite = demande.get_future().share();
    std::atomic<bool> vu_avant{false}, rappel{false}, pause_entiere{true};
    runner.start([&](TaskRunner::Context& c) {
        demande_faite.wait();  // the stop came before the task looked
        vu_avant = c.stop_requested();
        // A stop callback registered afterwards still runs (at once).
        std::stop_callback cb(c.stop_token(), [&] { rappel = true; });
        pause_entiere = c.wait_for(1h);
    });
    runner.request_stop();
    demande.set_value();
    runner.wait_idle();
    EXPECT_TRUE(vu_avant);
    EXPECT_TRUE(rappel);
    EXPECT_FALSE(pause_entiere);

    // A stop asked while idle doesn't reach the next task.
    runner.request_stop();
    bool arrete = true;
    runner.start([&](TaskRunner::Context& c) { arrete = c.stop_requested(); });
    runner.wait_idle();
    EXPECT_FALSE(arrete);
}

TEST(TaskRunner, AStopCutsAPauseShort) {
    TaskRunner runner;
    std::promise<void> en_pause;
    bool entiere = true;
    runner.start([&](TaskRunner::Context& c) {
        en_pause.set_value();
        entiere = c.wait_for(1h);
    });
    en_pause.get_future().wait();
    runner.request_stop();
    runner.wait_idle();
    EXPECT_FALSE(entiere);
}

TEST(TaskRunner, PausesCanBeReplaced) {
    TaskRunner runner;
    std::vector<std::chrono::milliseconds> pauses;
    runner.set_wait([&](std::chrono::milliseconds d, std::stop_token) {
        pauses.push_back(d);
        return true;
    });
    std::vector<bool> resultats;
    runner.start([&](TaskRunner::Context& c) {
        for (int i = 0; i < 3; ++i) resultats.push_back(c.wait_for(1s));
    });
    runner.wait_idle();
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>(3, 1000ms)));
    EXPECT_EQ(resultats, std::vector<bool>(3, true));
}

TEST(TaskRunner, AThrowingTaskStillEnds) {
    TaskRunner runner;
    bool fin = false;
    runner.start([](TaskRunner::Context&) { throw std::runtime_error("panne"); },
                 [&] { fin = true; });
    runner.wait_idle();
    EXPECT_TRUE(fin);
    EXPECT_FALSE(runner.busy());
}

namespace {

// Waits, with a deadline, for something a task does on its own thread.
bool within_seconds(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!condition() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    return condition();
}

}  // namespace

// The main thread never runs events here: the destruction must release the
// task's wait for it rather than wait for the task.
TEST(TaskRunner, DestructionReleasesATaskWaitingForTheMainThread) {
    auto runner = std::make_unique<TaskRunner>();
    std::promise<void> prete;
    auto resultat = std::make_shared<std::atomic<int>>(-1);
    auto change_faite = std::make_shared<bool>(false);
    bool fin = false;
    runner->start(
        [&prete, resultat, change_faite](TaskRunner::Context& c) {
            prete.set_value();
            *resultat = c.run_on_main([change_faite] { *change_faite = true; });
        },
        [&] { fin = true; });
    prete.get_future().wait();
    runner.reset();
    ASSERT_TRUE(within_seconds([&] { return *resultat != -1; }));
    EXPECT_EQ(*resultat, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(*change_faite);
    EXPECT_FALSE(fin);
}

TEST(TaskRunner, DestructionStopsAPausingTask) {
    auto runner = std::make_unique<TaskRunner>();
    auto en_pause = std::make_shared<std::promise<void>>();
    auto entiere = std::make_shared<std::atomic<int>>(-1);
    runner->start([en_pause, entiere](TaskRunner::Context& c) {
        en_pause->set_value();
        *entiere = c.wait_for(1h);
    });
    en_pause->get_future().wait();
    runner.reset();
    ASSERT_TRUE(within_seconds([&] { return *entiere != -1; }));
    EXPECT_EQ(*entiere, 0);
}

// A task blocked in a call that nothing can interrupt (a transform, a device
// that hangs) holds up neither the destruction nor the next task.
TEST(TaskRunner, NothingWaitsForATaskThatCannotStop) {
    auto bloque = std::make_shared<std::promise<void>>();
    auto debloque = bloque->get_future().share();
    auto premiere_finie = std::make_shared<std::atomic<bool>>(false);
    auto runner = std::make_unique<TaskRunner>();
    bool premiere_fin = false, seconde_fin = false;
    runner->start(
        [debloque, premiere_finie](TaskRunner::Context&) {
            debloque.wait();
            *premiere_finie = true;
        },
        [&] { premiere_fin = true; });
    // Replaced: the new task runs at once, beside the blocked one.
    runner->replace([](TaskRunner::Context&) {}, [&] { seconde_fin = true; });
    runner->wait_idle();
    EXPECT_TRUE(seconde_fin);
    EXPECT_FALSE(*premiere_finie);
    // Destroyed with another blocked task: returns without waiting.
    runner->start([debloque](TaskRunner::Context&) { debloque.wait(); });
    runner.reset();
    bloque->set_value();
    ASSERT_TRUE(within_seconds([&] { return premiere_finie->load(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(premiere_fin);  // an abandoned task's end is never handed over
}

// A task abandoned after it has finished, with its end and a change already
// queued for the main thread: neither runs.
TEST(TaskRunner, AnAbandonedTaskHandsNothingOver) {
    TaskRunner runner;
    std::promise<void> finie;
    bool change = false, fin = false;
    runner.start(
        [&](TaskRunner::Context& c) {
            c.post([&] { change = true; });
            finie.set_value();
        },
        [&] { fin = true; });
    finie.get_future().wait();
    runner.abandon();
    EXPECT_FALSE(runner.busy());
    QCoreApplication::processEvents();
    EXPECT_FALSE(change);
    EXPECT_FALSE(fin);
}

// What a task keeps per thread (transform plans, scratch arrays) serves the
// next task of the same runner.
TEST(TaskRunner, TasksOneAfterTheOtherShareTheirThread) {
    TaskRunner runner;
    std::thread::id premier, second;
    runner.start([&](TaskRunner::Context&) { premier = std::this_thread::get_id(); });
    runner.wait_idle();
    runner.start([&](TaskRunner::Context&) { second = std::this_thread::get_id(); });
    runner.wait_idle();
    EXPECT_EQ(premier, second);
    EXPECT_NE(premier, std::this_thread::get_id());
}
