// Every test executable runs with a Qt application object, headless unless a
// platform is chosen explicitly.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>

#include "app/startup.h"
#include "app/task_runner.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A test may start this program again as a child that starts like Vel_turi.
    if (std::getenv("VT_TEST_COMME_LE_PROGRAMME")) parler_francais();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Tasks that tests abandoned end on their own threads: let them, so that
    // none is cut off by the end of the process.
    TaskRunner::wait_for_all_tasks(std::chrono::seconds(10));
    return status;
}
