// Sound device services of the main window: accepted rates, the microphone
// test, its recording level and the message telling it can't be used. Every
// question to the device runs as a round of one task, since a device that
// hangs can make any of them last seconds; the answers reach the window when
// the round ends.
#include "app/app.h"
#include "audio/device_checks.h"
#include "settings/settings_file.h"
#include "text/text_file.h"
#include "widgets/message_box.h"

// What one round of the device task asks and learns.
struct App::TourAppareils {
    bool demarrage = false;  // the rates and the settings file come first
    ProbedRates frequences;
    std::optional<std::string> parametres;  // the settings file's bytes
    bool micro = false;
    double latence = 0;
    std::optional<int> niveau;
    std::vector<std::function<void()>> suites;
};

void App::determiner_frequence_maxi() {
    // Until the device answers, the fallback rate stands.
    appliquer_frequences(ProbedRates{{kFallbackProbedRate}, {std::to_string(kFallbackProbedRate)}});
    sonde_demandee_ = true;
    lancer_test_micro();
}

void App::appliquer_frequences(const ProbedRates& r) {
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
    // A round under way: its end starts another for what was asked meanwhile.
    if (tache_test_micro_->busy()) return;
    auto tour = std::make_shared<TourAppareils>();
    tour->demarrage = std::exchange(sonde_demandee_, false);
    tour->latence = latence;
    tour->niveau = std::exchange(niveau_micro_demande_, std::nullopt);
    tour->suites = std::exchange(suites_test_micro_, {});
    tache_test_micro_->start(
        [tour, audio = services_.audio, regler = services_.regler_niveau_micro,
         fichiers = tour->demarrage ? fichiers_parametres()
                                    : std::vector<std::filesystem::path>{}](TaskRunner::Context&) {
            if (tour->demarrage) {
                tour->frequences = probe_sample_rates(*audio);
                tour->parametres = read_first_settings_file(fichiers);
                tour->niveau =
                    parse_settings_file(tour->parametres, tour->frequences.supported_samplerates)
                        .volume_micro_selectionne;
            }
            tour->micro = test_microphone(*audio, tour->latence);
            if (tour->micro && tour->niveau) regler(*tour->niveau);
        },
        [this, tour] { fin_tour_appareils(*tour); });
}

void App::fin_tour_appareils(const TourAppareils& tour) {
    if (tour.demarrage) {
        appliquer_frequences(tour.frequences);
        lire_fichier_parametres(tour.parametres);
        freq_echant_selectionnee = freq_echant_defaut;
    }
    probleme_avec_micro = !tour.micro;
    latence = tour.latence;
    for (const auto& suite : tour.suites) suite();
    if (niveau_micro_demande_ || !suites_test_micro_.empty()) lancer_test_micro();
}

void App::message_pb_micro() { afficher_message(this, boites::probleme_micro()); }
