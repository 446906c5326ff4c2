// Qt's own dialogs speak French, in their sizes, file types and dates too,
// whatever the system's language: the file dialogs' model started as the
// program starts, in a child process whose system locale is American English.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileSystemModel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Run only by the test below, in a child started like the program (see the
// tests' main).
TEST(FrenchDialogs, DISABLED_ChildSeesFrench) {
    QTemporaryDir dir;
    QFile f(dir.filePath("son.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(176450, 'x'));
    f.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(19, 0)), QFileDevice::FileModificationTime);
    f.close();
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount(root) == 1; }, 5000));
    QTest::qWait(200);  // the details come after the name
    const auto column = [&](int c) { return model.index(0, c, root).data().toString(); };
    EXPECT_TRUE(column(1).startsWith("172,31")) << column(1).toStdString();
    EXPECT_EQ(column(2), "audio WAV");
    EXPECT_TRUE(column(3).startsWith("15/12/2026")) << column(3).toStdString();
}

TEST(FrenchDialogs, QtSpeaksFrenchWhateverTheSystemLocale) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "en_US.UTF-8");
    env.insert("LC_ALL", "en_US.UTF-8");
    env.insert("VT_TEST_COMME_LE_PROGRAMME", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=FrenchDialogs.DISABLED_ChildSeesFrench",
                 "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

}  // namespace
