// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>

#include "plot/navigation_toolbar.h"
#include "plot/waveform_plottable.h"
#include "plot_test_support.h"

namespace {

// These tests save a small graph through the toolbar in each picture and CSV format, then open the
// files again and compare them with what the graph showed. The fixture builds a shown plot, its
// toolbar and one waveform, and the later fixtures derive from it to repeat tests for several
// formats. CSV files go through readCsv, which checks the form while parsing, and the CSV writer
// is also tested alone, without a plot. The last tests hold back the write that Save asks for,
// change the graph, then run it and compare the bytes with a file saved beforehand.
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
        // At 100 samples per second, 2.0 to 3.0 s covers samples 200 to 300, so the altered sample
        // 250 lies in view while most of the waveform is outside. This lets the CSV tests tell the
        // visible points from the whole data.
        plot->xAxis->setRange(2.0, 3.0);
        plot->replot();
    }
    QString path(const char* name) const { return dir.filePath(name); }

    // Declared first, so it is destroyed last: the folder outlives the plot and toolbar that save
    // into it. In the same way the toolbar goes before the plot it was built on.
    QTemporaryDir dir;
    std::unique_ptr<QCustomPlot> plot;
    std::unique_ptr<NavigationToolbar> toolbar;
    // Owned by the plot, which takes charge of a plottable built on its axes. Do not delete it
    // here.
    WaveformPlottable* waveform = nullptr;
};

TEST_F(SaveTest, PicturesAreValidFilesOfTheirFormat) {
    ASSERT_TRUE(toolbar->saveTo(path("g.png"), PlotFileFormat::Png));
    QImage png(path("g.png"));
    // The picture has the size given to makeShownPlot, one image pixel for each widget pixel.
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
    // The view box equals the plot's size too, so the drawing keeps its proportions when scaled.
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 500, 300));
}

// Reads a CSV file of either form back into its header and its numbers, checking
// the form's byte-order mark, separators and line ends on the way.
struct CsvContents {
    // Fields of the first line as split, with quotes left in place.
    QStringList header;
    // Numbers of the later lines, already freed of quotes and decimal commas.
    std::vector<std::vector<double>> rows;
};

// How many fields LibreOffice's import dialog finds on a line with its usual
// choices: tab, comma and semicolon all separate, a double quote delimits text.
qsizetype fieldsSplitLikeLibreOffice(const QString& line) {
    qsizetype fields = 1;
    bool quoted = false;
    for (const QChar c : line) {
        // The two quotes of a doubled pair flip the state twice and leave it as it was. For
        // "2,5";"0,5" both commas fall inside quotes and just the semicolon counts, giving 2
        // fields; without the quotes the same line would give 4.
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ';' || c == ',' || c == '\t')) ++fields;
    }
    return fields;
}

// The checks here are EXPECT and not ASSERT, because a fatal assertion can return from void
// functions alone. A failed check is therefore recorded and reading goes on, so callers must check
// the number of rows and fields before indexing.
CsvContents readCsv(const QString& path, CsvFlavour flavour) {
    CsvContents out;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    const QByteArray bom("\xEF\xBB\xBF");
    // The mark must be there in the spreadsheet form and absent in the standard one; the equality
    // tests both directions.
    EXPECT_EQ(bytes.startsWith(bom), flavour == CsvFlavour::Spreadsheet);
    if (bytes.startsWith(bom)) bytes.remove(0, 3);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QString text = QString::fromUtf8(bytes);
    QStringList lines = text.split("\r\n");
    lines.removeLast();  // after the last line end
    const QChar separator = flavour == CsvFlavour::Spreadsheet ? ';' : ',';
    for (qsizetype l = 0; l < lines.size(); ++l) {
        // The split consumed each full CR LF pair, so a CR or LF still in a line means a line
        // ended some other way.
        EXPECT_FALSE(lines[l].contains('\n') || lines[l].contains('\r'));
        // This split knows nothing of quotes, so it suits files whose names and numbers do not
        // contain the form's own separator.
        const QStringList fields = lines[l].split(separator);
        if (flavour == CsvFlavour::Spreadsheet) {
            // The plain split and the quote-aware count must agree. A decimal comma left unquoted
            // would raise the second count and fail here.
            EXPECT_EQ(fieldsSplitLikeLibreOffice(lines[l]), fields.size())
                << lines[l].toStdString();
        }
        if (l == 0) {
            out.header = fields;
            continue;
        }
        std::vector<double> row;
        for (QString f : fields) {
            EXPECT_FALSE(f.contains('e') || f.contains('E')) << f.toStdString();
            if (flavour == CsvFlavour::Spreadsheet) {
                EXPECT_FALSE(f.contains('.')) << f.toStdString();
                // A decimal comma only ever inside quotes.
                if (f.contains(',')) {
                    EXPECT_TRUE(f.size() > 2 && f.startsWith('"') && f.endsWith('"'))
                        << f.toStdString();
                    f = f.mid(1, f.size() - 2);
                }
                f.replace(',', '.');
            }
            bool ok = false;
            // A field that does not parse still adds a 0, so the row keeps its length and the
            // failure shows up in the check of ok.
            row.push_back(f.toDouble(&ok));
            EXPECT_TRUE(ok) << f.toStdString();
        }
        out.rows.push_back(row);
    }
    return out;
}

// SaveTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SaveCsvTest : public SaveTest, public ::testing::WithParamInterface<PlotFileFormat> {};

TEST_P(SaveCsvTest, HoldsExactlyTheVisiblePointsUnderAFrenchHeader) {
    const CsvFlavour flavour = csvFlavourOf(GetParam());
    toolbar->setCsvSource(waveform, {"temps (s)", "amplitude"});
    ASSERT_TRUE(toolbar->saveTo(path("g.csv"), GetParam()));
    const CsvContents csv = readCsv(path("g.csv"), flavour);
    EXPECT_EQ(csv.header, QStringList({"temps (s)", "amplitude"}));
    ASSERT_EQ(csv.rows.size(), 101u);  // 2.00 .. 3.00 s, both ends included
    for (const std::vector<double>& row : csv.rows) {
        ASSERT_EQ(row.size(), 2u);
        // Recovers the sample index from the time. Rounding matters: a product that lands a hair
        // below the whole number would be truncated to the sample before.
        const int i = static_cast<int>(std::lround(row[0] * 100.0));
        // Exact equality is meant: the text must carry enough digits to give back the same double.
        EXPECT_EQ(row[0], i / 100.0);                            // the sample's very time
        EXPECT_EQ(row[1], (*waveform->summary()->values())[i]);  // the very value
    }
    EXPECT_EQ(csv.rows.front()[0], 2.0);
    EXPECT_EQ(csv.rows.back()[0], 3.0);
}

TEST_P(SaveCsvTest, GraphsAndTheFirstPlottableByDefault) {
    const CsvFlavour flavour = csvFlavourOf(GetParam());
    ASSERT_TRUE(toolbar->saveTo(path("a.csv"), GetParam()));
    // With no CSV source set, the waveform is written as the plot's first plottable, under the
    // plain names x and y.
    EXPECT_EQ(readCsv(path("a.csv"), flavour).header, QStringList({"x", "y"}));

    QCPGraph* graph = plot->addGraph();
    // The view is still 2.0 to 3.0, so the points at 1.0 and 4.0 must be left out and the two
    // between them kept, with no neighbour added at either side.
    graph->setData({1.0, 2.5, 2.75, 4.0}, {1.0, 0.5, -0.25, 2.0});
    toolbar->setCsvSource(graph, {"fréquence (Hz)", "amplitude"});
    ASSERT_TRUE(toolbar->saveTo(path("b.csv"), GetParam()));
    QFile b(path("b.csv"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(b.readAll()),
              flavour == CsvFlavour::Spreadsheet
                  ? QString("\uFEFFfréquence (Hz);amplitude\r\n\"2,5\";\"0,5\"\r\n"
                            "\"2,75\";\"-0,25\"\r\n")
                  : QString("fréquence (Hz),amplitude\r\n2.5,0.5\r\n2.75,-0.25\r\n"));
}

TEST_P(SaveCsvTest, AnExporterWritesTablesOfOtherShapes) {
    const CsvFlavour flavour = csvFlavourOf(GetParam());
    // The exporter gets the path and form chosen by the save and writes the table itself; what it
    // returns becomes the result of saveTo. No CSV source is needed here.
    toolbar->setCsvExporter([](const QString& file, CsvFlavour f) {
        CsvWriter csv(file, f);
        if (!csv.open({"position", "temps (s)", "Micro 1", "Micro 2"})) return false;
        for (int i = 0; i < 3; ++i) csv.row({double(i), i / 44100.0, 0.1 * i, -0.2 * i});
        return csv.commit();
    });
    ASSERT_TRUE(toolbar->saveTo(path("c.csv"), GetParam()));
    const CsvContents csv = readCsv(path("c.csv"), flavour);
    EXPECT_EQ(csv.header, QStringList({"position", "temps (s)", "Micro 1", "Micro 2"}));
    ASSERT_EQ(csv.rows.size(), 3u);
    // Written with the same operations as the exporter's row for i = 2, so the doubles can be
    // compared exactly.
    EXPECT_EQ(csv.rows[2], (std::vector<double>{2.0, 2 / 44100.0, 0.1 * 2, -0.2 * 2}));
}

INSTANTIATE_TEST_SUITE_P(Forms, SaveCsvTest,
                         ::testing::Values(PlotFileFormat::CsvSpreadsheet,
                                           PlotFileFormat::CsvStandard),
                         [](const auto& info) {
                             // The names become part of the test names and must differ. A third
                             // format would also be called Standard, and GoogleTest refuses
                             // duplicates.
                             return info.param == PlotFileFormat::CsvSpreadsheet ? "Spreadsheet"
                                                                                 : "Standard";
                         });

TEST(CsvWriter, NumbersReadBackAsTheSameDouble) {
    // The last two are the smallest positive double and the largest finite one. Since exponents
    // are refused below, they need hundreds of digits written out.
    const double values[] = {0.0,           -0.0,
                             1.0,           -1.0,
                             0.1,           1.0 / 3.0,
                             2.0 / 44100.0, 1e-9,
                             1e-17,         -7.5e-12,
                             123456789.125, 3600.0 - 1.0 / 384000.0,
                             4.9e-324,      1.7976931348623157e308};
    for (const double v : values) {
        for (const CsvFlavour f : {CsvFlavour::Spreadsheet, CsvFlavour::Standard}) {
            std::string text = csvNumber(v, f);
            // Quotes come with a decimal comma alone: -0.25 is written "-0,25" in quotes, while
            // 12345 has no decimal mark and stays bare.
            if (f == CsvFlavour::Spreadsheet && text.find(',') != std::string::npos) {
                ASSERT_TRUE(text.size() > 2 && text.front() == '"' && text.back() == '"') << text;
                text = text.substr(1, text.size() - 2);
            }
            EXPECT_EQ(text.find_first_of("eE\""), std::string::npos) << text;
            EXPECT_EQ(text.find(f == CsvFlavour::Spreadsheet ? '.' : ','), std::string::npos);
            std::replace(text.begin(), text.end(), ',', '.');
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        }
    }
    EXPECT_EQ(csvNumber(12345.0, CsvFlavour::Spreadsheet), "12345");
    EXPECT_EQ(csvNumber(-0.25, CsvFlavour::Spreadsheet), "\"-0,25\"");
    EXPECT_EQ(csvNumber(0.25, CsvFlavour::Standard), "0.25");
}

TEST(CsvWriter, QuotesNamesThatHoldTheSeparatorAndSkipsRowsWithoutNumbers) {
    QTemporaryDir dir;
    const QString file = dir.filePath("t.csv");
    const std::vector<double> a{1.0, std::nan(""), 3.0}, b{0.5, 0.25, 0.125};
    // The middle row is dropped whole because its first value is NaN, though b holds 0.25 there.
    // In the header, the inner quotes are doubled.
    ASSERT_TRUE(writeCsvColumns(file, CsvFlavour::Standard, {"a, \"premier\"", "b"}, {a, b}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\"a, \"\"premier\"\"\",b\r\n1,0.5\r\n3,0.125\r\n");
    // The same QFile is opened again below, and opening one that is already open fails.
    f.close();
    // The spreadsheet form also quotes a comma, in names as in numbers.
    ASSERT_TRUE(writeCsvColumns(file, CsvFlavour::Spreadsheet, {"a, b", "c"}, {a, b}));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\xEF\xBB\xBF\"a, b\";c\r\n1;\"0,5\"\r\n3;\"0,125\"\r\n");
}

TEST(CsvWriter, RowsOfTheWrongLengthOrAnUnwritablePlaceFail) {
    QTemporaryDir dir;
    CsvWriter csv(dir.filePath("t.csv"), CsvFlavour::Spreadsheet);
    ASSERT_TRUE(csv.open({"a", "b"}));
    // Three numbers under two names. The mistake is not checked at this call; it surfaces when
    // commit returns false.
    csv.row({1.0, 2.0, 3.0});
    EXPECT_FALSE(csv.commit());
    EXPECT_FALSE(QFile::exists(dir.filePath("t.csv")));  // nothing half-written is left
    const std::vector<double> a{1.0};
    EXPECT_FALSE(
        writeCsvColumns(dir.filePath("no/such/folder/t.csv"), CsvFlavour::Standard, {"a"}, {a}));
    // Two names for one column: refused as a mismatch, though the folder is writable.
    EXPECT_FALSE(writeCsvColumns(dir.filePath("u.csv"), CsvFlavour::Standard, {"a", "b"}, {a}));
}

TEST_F(SaveTest, UnwritablePlaceReportsFailure) {
    // A missing folder makes the write fail even for root, whom permission bits would not stop.
    const QString missing = path("no/such/folder/g");
    EXPECT_FALSE(toolbar->saveTo(missing + ".png", PlotFileFormat::Png));
    EXPECT_FALSE(toolbar->saveTo(missing + ".pdf", PlotFileFormat::Pdf));
    EXPECT_FALSE(toolbar->saveTo(missing + ".svg", PlotFileFormat::Svg));
    EXPECT_FALSE(toolbar->saveTo(missing + ".csv", PlotFileFormat::CsvSpreadsheet));
    EXPECT_FALSE(toolbar->saveTo(missing + ".csv", PlotFileFormat::CsvStandard));
}

TEST(PlotFileFormat, FromPathAndFilters) {
    EXPECT_EQ(plotFileFormatFromPath("a/b.PNG"), PlotFileFormat::Png);
    EXPECT_EQ(plotFileFormatFromPath("b.jpeg"), PlotFileFormat::Jpeg);
    EXPECT_EQ(plotFileFormatFromPath("b.jpg"), PlotFileFormat::Jpeg);
    EXPECT_EQ(plotFileFormatFromPath("b.pdf"), PlotFileFormat::Pdf);
    EXPECT_EQ(plotFileFormatFromPath("b.svg"), PlotFileFormat::Svg);
    // Both CSV forms share this suffix, so a path alone cannot tell them apart and resolves to the
    // spreadsheet form.
    EXPECT_EQ(plotFileFormatFromPath("b.csv"), PlotFileFormat::CsvSpreadsheet);
    EXPECT_FALSE(plotFileFormatFromPath("b.txt").has_value());
    EXPECT_FALSE(plotFileFormatFromPath("b").has_value());
    const QStringList filters = plotFileFilters();
    ASSERT_EQ(filters.size(), 6);
    EXPECT_TRUE(filters[4].startsWith("CSV pour tableur (séparateur ;, virgule décimale)"));
    EXPECT_TRUE(filters[5].startsWith("CSV (séparateur virgule, point décimal)"));
    for (int i = 0; i < filters.size(); ++i) {
        // The position in the filter list decides the format, so plotFileFilters and
        // plotFileFormatOfFilter must keep the same order.
        const PlotFileFormat f = plotFileFormatOfFilter(i);
        EXPECT_TRUE(filters[i].contains("*" + plotFileSuffix(f))) << i;
    }
}

// The Save tool hands its file to a runner (a task of the program): the file
// then holds what was shown when Save was pressed, whatever the graph shows
// by the time it is written, and the tool waits for it.
class SaveByRunner : public SaveTest, public ::testing::WithParamInterface<PlotFileFormat> {
protected:
    // Answers the save dialog with `name` each time one shows.
    void answerDialogsWith(const QString& name) {
        // The dialog is up while save() is still running, so the answer has to come from a timer
        // fired by the dialog's own event loop. Start it before calling save().
        QObject::connect(&answer, &QTimer::timeout, [this, name] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                    ++dialogs;
                    d->selectFile(name);
                    // accept is protected in QFileDialog but public in QDialog. The call is
                    // virtual, so the file dialog's version still runs.
                    static_cast<QDialog*>(d)->accept();
                }
        });
        answer.start(10);
    }
    QTimer answer;
    int dialogs = 0;
};

TEST_P(SaveByRunner, WritesWhatWasShownWhenSaveWasPressed) {
    const PlotFileFormat format = GetParam();
    const QString suffix = plotFileSuffix(format);
    // Saved before the runner is set and before the graph changes; this is the picture or table
    // the delayed file must match.
    ASSERT_TRUE(toolbar->saveTo(path("reference") + suffix, format));

    FileJob job;
    std::function<void(bool)> done;
    // Keeps the job and the completion callback instead of running them, which leaves the save
    // pending for the checks below.
    toolbar->setSaveRunner([&](FileJob j, std::function<void(bool)> d) {
        job = std::move(j);
        done = std::move(d);
        return true;
    });
    answerDialogsWith(path("vue") + suffix);
    toolbar->save();
    ASSERT_TRUE(job);
    EXPECT_FALSE(QFile::exists(path("vue") + suffix));
    EXPECT_FALSE(toolbar->action(NavigationToolbar::Tool::Save)->isEnabled());
    toolbar->save();  // one file at a time: no second dialog
    EXPECT_EQ(dialogs, 1);

    // The graph changes before the file is written, on another thread.
    plot->xAxis->setRange(6.0, 9.5);
    // A flat line over another range: a job that read the live graph now would produce different
    // bytes.
    waveform->setSamples(std::make_shared<std::vector<double>>(1000, 0.5), 100.0);
    plot->replot();
    // get() blocks this thread until the job ends, and no events are handled meanwhile. A job that
    // waited on the GUI thread would hang here.
    bool written = std::async(std::launch::async, job).get();
    // Called back on the GUI thread, after the write; this is what enables the Save action again.
    done(written);
    answer.stop();

    EXPECT_TRUE(written);
    EXPECT_TRUE(toolbar->action(NavigationToolbar::Tool::Save)->isEnabled());
    QFile reference(path("reference") + suffix), saved(path("vue") + suffix);
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly) && saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), reference.readAll());
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveByRunner,
                         ::testing::Values(PlotFileFormat::CsvSpreadsheet, PlotFileFormat::Png),
                         [](const auto& info) {
                             return info.param == PlotFileFormat::Png ? "Png" : "Csv";
                         });

}  // namespace
