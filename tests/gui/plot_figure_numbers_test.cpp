// Numbers on the graphs read like every readout of the program, with a
// decimal point, whatever the locale.
#include <gtest/gtest.h>

#include <QLocale>
#include <QWidget>

#include "plot/figure_setup.h"

namespace {

// The locale of the process for the lifetime of the object.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& l) { QLocale::setDefault(l); }
    ~DefaultLocale() { QLocale::setDefault(before_); }

private:
    QLocale before_;
};

TEST(FigureNumbers, TicksHaveADecimalPointUnderEveryLocale) {
    for (const QLocale& locale :
         {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::English, QLocale::UnitedStates)}) {
        const DefaultLocale l(locale);
        QWidget parent;
        parent.resize(800, 600);
        QCustomPlot* f = newFigure(&parent, "f");
        setupFigure(f, FigureStyle{});
        f->resize(800, 600);
        f->xAxis->setRange(0, 1);
        f->yAxis->setRange(0, 250000);
        f->replot();
        const QVector<QString> x = f->xAxis->tickVectorLabels();
        const QVector<QString> y = f->yAxis->tickVectorLabels();
        EXPECT_TRUE(x.contains("0.2") || x.contains("0.5")) << locale.name().toStdString();
        EXPECT_TRUE(y.contains("200000")) << locale.name().toStdString();
        for (const QString& t : x + y) {
            EXPECT_FALSE(t.contains(',')) << t.toStdString();
            EXPECT_FALSE(t.contains(QChar(0x202F)) || t.contains(QChar(0xA0)) || t.contains(' '))
                << t.toStdString();
        }
    }
}

}  // namespace
