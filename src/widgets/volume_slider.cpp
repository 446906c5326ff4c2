/*
 * Wraps a slider and its tooltip into a volume control that remembers whether the knob has moved.
 * Until then value() gives the starting volume; afterwards it follows the slider, and each change
 * rewrites the tooltip and is passed on as volume_change().
 */
#include "widgets/volume_slider.h"

#include <QHBoxLayout>
#include <algorithm>

#include "widgets/tooltip.h"

VolumeSlider::VolumeSlider(int volume, QWidget* parent) : QWidget(parent) {
    volume_initial_ = std::clamp(volume, 0, 100);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("slider_volume");
    slider_->setRange(1, 100);
    slider_->setSingleStep(1);
    slider_->setPageStep(10);
    slider_->setFixedWidth(500);
    slider_->setValue(std::max(volume_initial_, 1));
    slider_->setCursor(Qt::PointingHandCursor);
    slider_->setStyleSheet(
        "QSlider::groove:horizontal { height: 6px; background: #b0b0b0; border-radius: 3px; }"
        "QSlider::sub-page:horizontal { background: #d60093; border-radius: 3px; }"
        "QSlider::handle:horizontal { background: #d60093; width: 18px; height: 18px;"
        " margin: -6px 0; border-radius: 9px; }"
        "QSlider::handle:horizontal:hover { background: #c90089; }");
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->addWidget(slider_);
    tooltip_ = new Tooltip(slider_, volume_initial_);
    // Connected only after setValue(), so placing the knob does not count as a move. Otherwise a
    // starting volume of 0 would set deplace_ and value() would return 1.
    connect(slider_, &QSlider::valueChanged, this, &VolumeSlider::sur_mouvement);
}

int VolumeSlider::value() const { return deplace_ ? slider_->value() : volume_initial_; }

void VolumeSlider::sur_mouvement(int valeur) {
    deplace_ = true;
    tooltip_->configure(valeur);
    if (slider_->isVisible()) tooltip_->montrer();
    emit volume_change(valeur);
}
