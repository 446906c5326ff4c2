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

void App::tester_micro(std::function<void()> suite) {
    if (suite) suites_test_micro_.push_back(std::move(suite));
    lancer_test_micro();
}

void App::changer_volume_micro(int nouveau_volume) {
    niveau_micro_demande_ = nouveau_volume;
    lancer_test_micro();
}

void App::lancer_test_micro() {
    // A test under way: its end starts another for what was asked meanwhile.
    if (tache_micro_->busy()) return;
    struct Tour {
        bool micro = false;
        double latence = 0;
        std::optional<int> niveau;
        std::vector<std::function<void()>> suites;
    };
    auto tour = std::make_shared<Tour>();
    tour->latence = latence;
    tour->niveau = std::exchange(niveau_micro_demande_, std::nullopt);
    tour->suites = std::exchange(suites_test_micro_, {});
    tache_micro_->start(
        [tour, audio = services_.audio,
         regler = services_.regler_niveau_micro](TaskRunner::Context&) {
            tour->micro = test_microphone(*audio, tour->latence);
            if (tour->micro && tour->niveau) regler(*tour->niveau);
        },
        [this, tour] {
            probleme_avec_micro = !tour->micro;
            latence = tour->latence;
            for (const auto& suite : tour->suites) suite();
            if (niveau_micro_demande_ || !suites_test_micro_.empty()) lancer_test_micro();
        });
}

void App::message_pb_micro() { afficher_message(this, boites::probleme_micro()); }
