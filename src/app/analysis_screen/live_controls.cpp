/*
 * Keeps a check box, a level box and a TriggerSettings value in step, in both directions. A user's
 * change goes through user_changed(), which rebuilds the settings from the two widgets and passes
 * them to the callback. Settings that come from the program go through set_settings(), which
 * raises showing_ while it writes the widgets so that their signals are ignored.
 */
#include "app/analysis_screen/live_controls.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>

#include "widgets/fonts.h"
#include "widgets/tooltip.h"

namespace {
// The spin box's lowest value stands for the automatic level.
constexpr double kAuto = -1.01;

// Takes "0.25" as well as "0,25".
class LevelBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    // Parses a copy in which the point has become the locale's separator: in French "0.25" is read
    // as "0,25", which gives 0.25.
    double valueFromText(const QString& text) const override {
        QString t = text;
        t.replace('.', locale().decimalPoint());
        return QDoubleSpinBox::valueFromText(t);
    }
    // Needs the same replacement as valueFromText(), or the point would be refused while typing.
    // Working on a copy leaves the typed text as it is.
    QValidator::State validate(QString& text, int& pos) const override {
        QString t = text;
        t.replace('.', locale().decimalPoint());
        return QDoubleSpinBox::validate(t, pos);
    }
};
}  // namespace

LiveControls::LiveControls(QWidget* parent) : QWidget(parent) {
    setObjectName("controles_direct");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    box_ = new QCheckBox("Déclenchement", this);
    box_->setObjectName("case_declenchement");
    box_->setFont(police("Calibri", 12, true));
    level_ = new LevelBox(this);
    level_->setObjectName("niveau_declenchement");
    level_->setFont(police("Calibri", 12));
    level_->setLocale(QLocale(QLocale::French, QLocale::France));
    level_->setRange(kAuto, 1.0);
    level_->setDecimals(2);
    level_->setSingleStep(0.05);
    level_->setSpecialValueText("auto");
    // valueChanged then waits for Enter or loss of focus, so half-typed numbers do not move the
    // trigger.
    level_->setKeyboardTracking(false);
    layout->addWidget(box_);
    layout->addWidget(level_);
    new Tooltip(box_, "Cochée : chaque image commence quand le signal monte à travers le niveau "
                      "(un son périodique reste immobile). Décochée : défilement libre.");
    new Tooltip(level_, "Niveau de déclenchement : « auto » suit la moyenne du signal récent. "
                        "Saisissez une valeur, ou faites glisser le repère rose sur le graphique.");
    // Done before the connections, so the initial state is not taken for a user's change.
    set_settings({});
    connect(box_, &QCheckBox::toggled, this, [this] { user_changed(); });
    connect(level_, &QDoubleSpinBox::valueChanged, this, [this] { user_changed(); });
}

void LiveControls::set_settings(const TriggerSettings& s) {
    settings_ = s;
    showing_ = true;
    box_->setChecked(s.enabled);
    level_->setValue(s.level ? *s.level : kAuto);
    level_->setEnabled(s.enabled);
    showing_ = false;
}

void LiveControls::user_changed() {
    if (showing_) return;
    settings_.enabled = box_->isChecked();
    const double v = level_->value();
    // The margin absorbs floating-point error; the next value up, -1.00, is well above it and
    // counts as a real level.
    if (v <= kAuto + 1e-9)
        settings_.level.reset();
    else
        settings_.level = v;
    level_->setEnabled(settings_.enabled);
    if (changed_) changed_(settings_);
}
