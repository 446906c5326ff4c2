#pragma once
// The microphone volume slider of the settings dialogs.
//
//   VolumeSlider(volume, parent)  whole percentage 0..100 to start from;
//   value()                       the volume chosen, a whole percentage;
//   volume_change(int)            emitted with each new value while it moves;
//   slider(), tooltip()           the parts, for the dialogs' tests.
//
// Whole steps from 1 to 100, 500 px wide, knob in the accent colour. Its
// tooltip shows the volume and is rewritten, and shown, while it moves.
// A volume of 0 (allowed by the settings file) lies below the range: the knob
// then stands at 1, the tooltip shows 0, and value() stays 0 until the knob
// first moves.
#include <QSlider>
#include <QWidget>

class Tooltip;

class VolumeSlider : public QWidget {
    Q_OBJECT
public:
    explicit VolumeSlider(int volume, QWidget* parent = nullptr);

    int value() const;
    QSlider* slider() const { return slider_; }
    Tooltip* tooltip() const { return tooltip_; }

signals:
    void volume_change(int volume);

private:
    void sur_mouvement(int valeur);

    QSlider* slider_ = nullptr;
    Tooltip* tooltip_ = nullptr;
    int volume_initial_ = 0;
    bool deplace_ = false;
};
