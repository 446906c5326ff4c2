/*
 * Polls a shared level meter from a timer and passes the elapsed time, the peak in dB and the
 * saturation state to an indicator widget put under a message box's text, until that widget is
 * destroyed.
 */
#include "app/sound/recording_box_meter.h"

#include <QElapsedTimer>
#include <QTimer>

#include "audio/input_meter.h"
#include "widgets/message_box.h"
#include "widgets/recording_indicator.h"

RecordingIndicator* brancher_indicateur_enregistrement(MessageBox* boite,
                                                       std::shared_ptr<InputMeter> mesure,
                                                       int rate) {
    auto* indicateur = new RecordingIndicator;
    boite->ajouter_sous_texte(indicateur);
    // The timer is a child of the indicator, so destroying the indicator stops the readings and
    // frees what the lambda holds.
    auto* minuterie = new QTimer(indicateur);
    minuterie->setTimerType(Qt::PreciseTimer);
    minuterie->setInterval(kPeriodeIndicateurMs);
    auto montre = std::make_shared<QElapsedTimer>();
    montre->start();
    auto maintien = std::make_shared<SaturationHold>();
    auto lire = [indicateur, mesure, rate, montre, maintien] {
        // The peak since the last reading, that is of the last period.
        const float pic = mesure->take_peak();
        const bool sature = maintien->update(pic, montre->elapsed());
        indicateur->show_reading(QString::fromStdString(elapsed_text(mesure->frames(), rate)),
                                 peak_dbfs(pic, LevelBar::kFloorDb), sature);
    };
    QObject::connect(minuterie, &QTimer::timeout, indicateur, lire);
    // Fills the indicator at once, as the first timeout comes only after 100 ms.
    lire();
    minuterie->start();
    return indicateur;
}
