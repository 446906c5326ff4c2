#pragma once
// The trigger's control on the waveform toolbar while the live view runs: a
// box that turns the trigger on (frames start at a rising crossing) or off
// (the view runs free), and its level, "auto" (the mean of the recent
// samples) or a value typed or set by dragging the marker on the graph.
#include <QWidget>
#include <functional>

#include "analysis/trigger.h"

class QCheckBox;
class QDoubleSpinBox;
class Tooltip;

class LiveControls : public QWidget {
    Q_OBJECT
public:
    explicit LiveControls(QWidget* parent = nullptr);

    TriggerSettings settings() const { return settings_; }
    // Shows `s` without calling back.
    void set_settings(const TriggerSettings& s);
    // Called whenever the user changes them.
    void on_change(std::function<void(const TriggerSettings&)> f) { changed_ = std::move(f); }

    QCheckBox* trigger_box() const { return box_; }
    QDoubleSpinBox* level_box() const { return level_; }

private:
    void user_changed();

    QCheckBox* box_;
    QDoubleSpinBox* level_;
    TriggerSettings settings_;
    std::function<void(const TriggerSettings&)> changed_;
    bool showing_ = false;
};
