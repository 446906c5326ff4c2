// The oscilloscope button of the analysis screen and its busy twin; the live
// view itself is LiveView's.
#include "app/analysis_screen/live_view.h"
#include "app/app.h"

void App::oscilloscope_en_direct() {
    // One input stream at a time: not during a recording or an acquisition.
    if (commandes_bloquees() || tache_un_micro_->busy() || acquisition_en_cours()) return;
    vue_directe_->start();
}

void App::arreter_oscilloscope() {
    if (vue_directe_) vue_directe_->stop();
}

bool App::vue_directe_active() const { return vue_directe_ && vue_directe_->active(); }

bool App::graphes_en_direct() const { return vue_directe_ && vue_directe_->showing(); }
