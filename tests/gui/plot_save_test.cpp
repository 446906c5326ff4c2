// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextStream>

#include "plot/navigation_toolbar.h"
#include "plot/waveform_plottable.h"
#include "plot_test_support.h"

namespace {

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        plot = makeShownPlot(500, 300);
        toolbar = std::make_unique<NavigationToolbar>(plot.get());
        waveform = new WaveformPlottable(plot->xAxis, plot->yAxis);
        auto v = std::make_shared<std::vector<double>>(1000);
        for (int i = 0; i < 1000; ++i) (*v)[i] = std::sin(i * 0.05) * 0.8;
        (*v)[250] = 0.125;
        waveform->setSamples(v, 100.0);  // 0 .. 9.99 s
        plot->xAxis->setRange(2.0, 3.0);
        plot->replot();
    }
    QString path(const char* name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::unique_ptr<QCustomPlot> plot;
    std::unique_ptr<NavigationToolbar> toolbar;
    WaveformPlottable* waveform = nullptr;
};

TEST_F(SaveTest, PicturesAreValidFilesOfTheirFormat) {
    ASSERT_TRUE(toolbar->saveTo(path("g.png"), PlotFileFormat::Png));
    QImage png(path("g.png"));
    EXPECT_EQ(png.size(), QSize(500, 300));

    ASSERT_TRUE(toolbar->saveTo(path("g.jpg"), PlotFileFormat::Jpeg));
    EXPECT_FALSE(QImage(path("g.jpg")).isNull());

    ASSERT_TRUE(toolbar->saveTo(path("g.pdf"), PlotFileFormat::Pdf));
    QFile pdf(path("g.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 500);

    ASSERT_TRUE(toolbar->saveTo(path("g.svg"), PlotFileFormat::Svg));
    QSvgRenderer svg(path("g.svg"));
    EXPECT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 500, 300));
}

TEST_F(SaveTest, CsvHoldsTheVisibleRangeOnly) {
    toolbar->setCsvSource(waveform, "temps_s;amplitude");
    ASSERT_TRUE(toolbar->saveTo(path("g.csv"), PlotFileFormat::Csv));
    QFile file(path("g.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    EXPECT_EQ(in.readLine(), "temps_s;amplitude");
    int rows = 0;
    double firstX = -1, lastX = -1;
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(';');
        ASSERT_EQ(fields.size(), 2);
        bool okX = false, okY = false;
        const double x = fields[0].toDouble(&okX), y = fields[1].toDouble(&okY);
        ASSERT_TRUE(okX && okY) << fields.join(';').toStdString();
        EXPECT_FALSE(fields[0].contains('e') || fields[1].contains('e'));
        const int i = static_cast<int>(std::lround(x * 100.0));
        EXPECT_EQ(x, i / 100.0);                            // exact sample time
        EXPECT_EQ(y, (*waveform->summary()->values())[i]);  // exact value
        if (rows == 0) firstX = x;
        lastX = x;
        ++rows;
    }
    EXPECT_EQ(rows, 101);  // 2.00 .. 3.00 s, both ends included
    EXPECT_EQ(firstX, 2.0);
    EXPECT_EQ(lastX, 3.0);
}

TEST_F(SaveTest, CsvDefaultsToTheFirstPlottableAndAlsoReadsGraphs) {
    ASSERT_TRUE(toolbar->saveTo(path("a.csv"), PlotFileFormat::Csv));
    QFile a(path("a.csv"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readLine().trimmed(), "x;y");

    QCPGraph* graph = plot->addGraph();
    graph->setData({1.0, 2.5, 2.75, 4.0}, {1.0, 0.5, -0.25, 2.0});
    toolbar->setCsvSource(graph, "frequence_hz;amplitude");
    ASSERT_TRUE(toolbar->saveTo(path("b.csv"), PlotFileFormat::Csv));
    QFile b(path("b.csv"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "frequence_hz;amplitude\n2.5;0.5\n2.75;-0.25\n");
}

TEST_F(SaveTest, UnwritablePlaceReportsFailure) {
    const QString missing = path("no/such/folder/g");
    EXPECT_FALSE(toolbar->saveTo(missing + ".png", PlotFileFormat::Png));
    EXPECT_FALSE(toolbar->saveTo(missing + ".pdf", PlotFileFormat::Pdf));
    EXPECT_FALSE(toolbar->saveTo(missing + ".svg", PlotFileFormat::Svg));
    EXPECT_FALSE(toolbar->saveTo(missing + ".csv", PlotFileFormat::Csv));
}

TEST(PlotFileFormat, FromPathAndFilters) {
    EXPECT_EQ(plotFileFormatFromPath("a/b.PNG"), PlotFileFormat::Png);
    EXPECT_EQ(plotFileFormatFromPath("b.jpeg"), PlotFileFormat::Jpeg);
    EXPECT_EQ(plotFileFormatFromPath("b.jpg"), PlotFileFormat::Jpeg);
    EXPECT_EQ(plotFileFormatFromPath("b.pdf"), PlotFileFormat::Pdf);
    EXPECT_EQ(plotFileFormatFromPath("b.svg"), PlotFileFormat::Svg);
    EXPECT_EQ(plotFileFormatFromPath("b.csv"), PlotFileFormat::Csv);
    EXPECT_FALSE(plotFileFormatFromPath("b.txt").has_value());
    EXPECT_FALSE(plotFileFormatFromPath("b").has_value());
    const QStringList filters = plotFileFilters();
    ASSERT_EQ(filters.size(), 5);
    for (int i = 0; i < filters.size(); ++i) {
        const PlotFileFormat f = plotFileFormatOfFilter(i);
        EXPECT_TRUE(filters[i].contains("*" + plotFileSuffix(f))) << i;
    }
}

}  // namespace
