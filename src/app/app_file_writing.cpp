// The files the window writes away from its thread (the WAV of the visible
// part, the graphs' pictures and tables), and a quit that waits for them.
#include "app/app.h"
#include "plot/navigation_toolbar.h"

bool App::ecrire_fichier(TaskRunner& tache, std::function<bool()> ecriture,
                         std::function<void(bool)> fin) {
    auto ecrit = std::make_shared<bool>(false);
    return tache.start(
        [ecriture = std::move(ecriture), ecrit](TaskRunner::Context&) { *ecrit = ecriture(); },
        [this, ecrit, fin = std::move(fin)] {
            fin(*ecrit);
            ecriture_finie(*ecrit);
        });
}

void App::ecrire_par_tache(NavigationToolbar* barre, TaskRunner& tache) {
    barre->setSaveRunner([this, &tache](FileJob job, std::function<void(bool)> fin) {
        return ecrire_fichier(tache, std::move(job), std::move(fin));
    });
}

bool App::fichier_en_ecriture() const {
    for (const auto* t : {&tache_sauvegarde_, &tache_graphique_onde_, &tache_graphique_spectre_,
                          &tache_graphique_vitesse_})
        if ((*t)->busy()) return true;
    return false;
}

void App::ecriture_finie(bool reussie) {
    // A failure is told, and a quit asked meanwhile waits for a new answer.
    if (!reussie) quitter_apres_ecriture_ = false;
    if (quitter_apres_ecriture_ && !fichier_en_ecriture()) {
        quitter_apres_ecriture_ = false;
        services_.terminer_processus(0);
    }
}
