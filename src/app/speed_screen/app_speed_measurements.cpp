// The table of measurements of the speed screen: its button in the upper left
// menu, below the proposal of the span, and its window, which reads the Δt
// of the span shown on the speed graph.
#include "app/app.h"
#include "app/speed_screen/measurement_window.h"
#include "plot/span_selector.h"
#include "speed/measurement_table.h"

void App::construire_bouton_mesures_vitesse() {
    mesures_session_ = std::make_shared<MesuresSession>();
    btn_mesures_vitesse =
        new Mes_Boutons(frame_haut_menu_gauche_vitesse, "Tableau de mesures", icone_mesures_blanc,
                        icone_mesures_vert, 3, 0, [this] { toplevel_mesures_vitesse(); });
}

void App::toplevel_mesures_vitesse() {
    // One at a time: a second press brings the open one forward.
    if (mesures_toplevel) {
        mesures_toplevel->raise();
        mesures_toplevel->activateWindow();
        return;
    }
    auto* w = new FenetreMesures(
        this, mesures_session_, [this] { return delta_t_selection_vitesse(); },
        [this] { fermer_toplevel_mesures_vitesse(); });
    mesures_toplevel = w;
    appliquer_etapes_dialogue(w, {1000, 690, false, couleur_fond, scaleFactor},
                              [this](QWidget* t, int l, int h) { centrer_toplevel(t, l, h); });
    w->setWindowTitle("Mesures de la vitesse du son");
    w->construire(couleur_fond);
    w->show();
}

void App::fermer_toplevel_mesures_vitesse() {
    if (mesures_toplevel) {
        mesures_toplevel->hide();
        mesures_toplevel->deleteLater();
    }
    mesures_toplevel = nullptr;
}

std::optional<double> App::delta_t_selection_vitesse() const {
    if (!span_vitesse || !span_vitesse->isShown() || frequence_vitesse <= 0) return std::nullopt;
    return span_delay_seconds(span_vitesse->minimum(), span_vitesse->maximum(), frequence_vitesse);
}
