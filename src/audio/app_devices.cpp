// Sound device services of the main window: accepted rates, the microphone
// test, its recording level and the message telling it can't be used.
#include "app/app.h"
#include "audio/device_checks.h"
#include "widgets/message_box.h"

void App::determiner_frequence_maxi() {
    const ProbedRates r = probe_sample_rates(*services_.audio);
    supported_samplerates = r.supported_samplerates;
    str_supported_samplerates.clear();
    for (const std::string& t : r.str_supported_samplerates)
        str_supported_samplerates.push_back(QString::fromStdString(t));
    frequence_acquisition = r.frequence_acquisition;
}

void App::tester_micro() { probleme_avec_micro = !test_microphone(*services_.audio, latence); }

void App::changer_volume_micro(int nouveau_volume) {
    tester_micro();
    if (!probleme_avec_micro) services_.regler_niveau_micro(nouveau_volume);
}

void App::message_pb_micro() { afficher_message(this, boites::probleme_micro()); }
