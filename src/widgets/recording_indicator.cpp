/*
 * Draws the read-out of a running recording: the elapsed time, a level bar with its figure in dB,
 * and a clipping warning. RecordingIndicator builds and lays out the parts once; show_reading()
 * then sets the labels and hands the level to LevelBar. The bar only stores that level and asks
 * for a repaint, and paintEvent() derives the whole picture from the stored state.
 */
#include "widgets/recording_indicator.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "widgets/fonts.h"

namespace {
const QColor kGreen("#57b82e");
const QColor kRed("#e01b24");
const QColor kTrack("#d9d9d9");
}  // namespace

LevelBar::LevelBar(QWidget* parent) : QWidget(parent) {
    setObjectName("barre_niveau");
    setMinimumSize(120, 16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LevelBar::sizeHint() const { return {180, 16}; }

void LevelBar::set_level(double dbfs, bool saturated) {
    // An unchanged reading costs no repaint, however often the caller reports it.
    if (dbfs == dbfs_ && saturated == saturated_) return;
    dbfs_ = dbfs;
    saturated_ = saturated;
    update();
}

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Half a pixel is taken off each side so that the antialiased edge stays inside the widget:
    // 180 px wide gives a track from 0.5 to 179.5.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(kTrack);
    p.drawRoundedRect(track, 4, 4);
    // Maps the scale onto 0..1: -60 dB gives 0, -30 dB gives 0.5, 0 dB gives 1. Levels outside it
    // are clamped, so the fill never leaves the track.
    const double fraction = std::clamp((dbfs_ - kFloorDb) / -kFloorDb, 0.0, 1.0);
    if (fraction > 0.0) {
        QRectF fill = track;
        fill.setWidth(track.width() * fraction);
        p.setBrush(saturated_ ? kRed : kGreen);
        p.drawRoundedRect(fill, 4, 4);
    }
    // Marks every 10 dB, so that the bar reads like a scale.
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    for (int db = -50; db < 0; db += 10) {
        // The same mapping as the fill, so a mark and a level of equal value meet: -50 dB lies at
        // 1/6 of the track.
        const double x = track.left() + track.width() * (db - kFloorDb) / -kFloorDb;
        p.drawLine(QPointF(x, track.top() + 3), QPointF(x, track.bottom() - 3));
    }
}

RecordingIndicator::RecordingIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName("indicateur_enregistrement");
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(4);
    const QFont font = police("Calibri", 16, true);

    // The time on the first line with the warning at its right; the bar and
    // its level in dB below.
    time_ = new QLabel("0:00", this);
    time_->setObjectName("duree_enregistree");
    time_->setFont(police("Calibri", 22, true));
    g->addWidget(time_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    saturation_ = new QLabel(this);
    saturation_->setObjectName("saturation");
    saturation_->setFont(font);
    saturation_->setStyleSheet(QString("color: %1;").arg(kRed.name()));
    saturation_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(saturation_, 0, 1);

    bar_ = new LevelBar(this);
    g->addWidget(bar_, 1, 0);

    level_ = new QLabel(this);
    level_->setObjectName("niveau_db");
    level_->setFont(font);
    // Room for the longest text, so that the bar keeps its length.
    level_->setMinimumWidth(QFontMetrics(font).horizontalAdvance("< -60 dB"));
    level_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(level_, 1, 1);
    g->setColumnStretch(0, 1);
    // Starts from the empty state, so the labels have their texts before the first real reading.
    show_reading("0:00", LevelBar::kFloorDb, false);
}

void RecordingIndicator::show_reading(const QString& elapsed, double dbfs, bool saturated) {
    time_->setText(elapsed);
    bar_->set_level(dbfs, saturated);
    // At the floor or below, the figure reads "< -60 dB" instead of a number; above it the level
    // is rounded, so -12.4 shows "-12 dB".
    level_->setText(dbfs <= LevelBar::kFloorDb ? QString("< %1 dB").arg(int(LevelBar::kFloorDb))
                                               : QString("%1 dB").arg(std::lround(dbfs)));
    saturation_->setText(saturated ? "Saturation !" : QString());
}
