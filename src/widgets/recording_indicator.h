#pragma once
// What the recording box shows under its text while a recording runs: the
// time recorded so far and a level bar of the input's recent peak, in dB
// below full scale, red with "Saturation !" while the input clips. It only
// draws what it is given.
#include <QWidget>

class QLabel;

class LevelBar : public QWidget {
    Q_OBJECT
public:
    explicit LevelBar(QWidget* parent = nullptr);
    // The bar's scale runs from this level (empty) to 0 dB (full).
    static constexpr double kFloorDb = -60.0;
    void set_level(double dbfs, bool saturated);
    double level() const { return dbfs_; }
    bool saturated() const { return saturated_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double dbfs_ = kFloorDb;
    bool saturated_ = false;
};

class RecordingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit RecordingIndicator(QWidget* parent = nullptr);
    // `elapsed` as a clock shows it ("1:05"); the level in dBFS.
    void show_reading(const QString& elapsed, double dbfs, bool saturated);

    QLabel* time_label() const { return time_; }
    LevelBar* bar() const { return bar_; }
    QLabel* level_label() const { return level_; }
    QLabel* saturation_label() const { return saturation_; }

private:
    QLabel* time_;
    LevelBar* bar_;
    QLabel* level_;
    QLabel* saturation_;
};
