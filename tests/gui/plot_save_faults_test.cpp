// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a graph where the disk runs out of room: every format keeps the old
// file byte for byte, leaves no part behind, and the toolbar says so in the
// program's own message box.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>

#include "plot/navigation_toolbar.h"
#include "plot/waveform_plottable.h"
#include "plot_test_support.h"
#include "support/failing_folder.h"
#include "widgets/message_box.h"

namespace {

void write_bytes_of(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

struct SaveFault {
    PlotFileFormat format;
    WriteFault fault;
};

std::string formatName(PlotFileFormat f) {
    switch (f) {
        case PlotFileFormat::Png:
            return "Png";
        case PlotFileFormat::Jpeg:
            return "Jpeg";
        case PlotFileFormat::Pdf:
            return "Pdf";
        case PlotFileFormat::Svg:
            return "Svg";
        case PlotFileFormat::CsvSpreadsheet:
            return "CsvSpreadsheet";
        case PlotFileFormat::CsvStandard:
            return "CsvStandard";
    }
    return "?";
}

class GraphOnAFailingDisk : public ::testing::TestWithParam<SaveFault> {
protected:
    void SetUp() override {
        if (!folder.usable()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
        plot = makeShownPlot(900, 560);
        toolbar = std::make_unique<NavigationToolbar>(plot.get());
        auto* waveform = new WaveformPlottable(plot->xAxis, plot->yAxis);
        auto v = std::make_shared<std::vector<double>>(2000);
        for (int i = 0; i < 2000; ++i) (*v)[i] = std::sin(i * 0.05) * 0.8 + 0.1 * std::sin(i * 1.3);
        waveform->setSamples(v, 100.0);
        toolbar->setCsvSource(waveform, {"temps (s)", "amplitude"});
        // 500 rows: a CSV of about 12 KB, less than what Qt keeps in its write
        // buffer, so that the failure comes at the end, when it is flushed.
        plot->xAxis->setRange(0.0, 5.0);
        plot->replot();
    }
    QString target() const {
        return QString::fromStdString(folder.file("graphique")) + plotFileSuffix(GetParam().format);
    }

    FailingFolder folder{GetParam().fault};
    std::unique_ptr<QCustomPlot> plot;
    std::unique_ptr<NavigationToolbar> toolbar;
};

TEST_P(GraphOnAFailingDisk, KeepsTheOldFileAndLeavesNothingElse) {
    // What a save gives on a disk with room: more than the room left below.
    QTemporaryDir room;
    const QString whole = room.filePath("g" + plotFileSuffix(GetParam().format));
    ASSERT_TRUE(toolbar->saveTo(whole, GetParam().format));
    ASSERT_GT(QFileInfo(whole).size(), 9 * 1024);

    const std::string name = QFileInfo(target()).fileName().toStdString();
    write_bytes_of(target(), "l'ancien graphique, à garder tel quel");
    folder.arm();
    const bool saved = toolbar->saveTo(target(), GetParam().format);
    folder.disarm();
    EXPECT_FALSE(saved);
    EXPECT_EQ(file_bytes(target().toStdString()), "l'ancien graphique, à garder tel quel");
    EXPECT_EQ(folder.names(), std::set<std::string>{name});
}

TEST_P(GraphOnAFailingDisk, ANewNameLeavesNoFile) {
    folder.arm();
    const bool saved = toolbar->saveTo(target(), GetParam().format);
    folder.disarm();
    EXPECT_FALSE(saved);
    EXPECT_EQ(folder.names(), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Formats, GraphOnAFailingDisk, ::testing::ValuesIn([] {
                             std::vector<SaveFault> cases;
                             for (WriteFault fault : {WriteFault::FullDisk, WriteFault::SizeLimit})
                                 for (PlotFileFormat f :
                                      {PlotFileFormat::Png, PlotFileFormat::Jpeg,
                                       PlotFileFormat::Pdf, PlotFileFormat::Svg,
                                       PlotFileFormat::CsvSpreadsheet, PlotFileFormat::CsvStandard})
                                     cases.push_back({f, fault});
                             return cases;
                         }()),
                         [](const auto& info) {
                             return formatName(info.param.format) +
                                    write_fault_name(info.param.fault);
                         });

// The Save tool, answered like a user: the dialog gets the name, the failure
// shows a box of the program that does not hold the window.
TEST(GraphSaveTool, AFailedSaveShowsTheProgramsMessage) {
    FailingFolder folder(WriteFault::SizeLimit);
    auto plot = makeShownPlot(900, 560);
    NavigationToolbar toolbar(plot.get());
    const QString path = QString::fromStdString(folder.file("graphique.png"));
    bool stockBox = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                d->selectFile(path);
                folder.arm();
                static_cast<QDialog*>(d)->accept();  // QFileDialog::accept, as "Enregistrer"
            } else if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) {
                stockBox = true;  // Qt's own box, which waits: closed to go on
                m->close();
            }
        }
    });
    answer.start(10);
    toolbar.save();
    folder.disarm();
    answer.stop();
    EXPECT_FALSE(stockBox);
    MessageBox* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<MessageBox*>(w); b && b->isVisible()) shown = b;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->spec().texte, "Enregistrement du graphique impossible !");
    EXPECT_EQ(shown->spec().icone, "cancel");
    EXPECT_EQ(shown->spec().boutons, QStringList{"Ok"});
    EXPECT_FALSE(shown->spec().attend);
    shown->close();
    EXPECT_EQ(folder.names(), std::set<std::string>{});
}

}  // namespace
