// Measuring tools of the waveform graph: the duration of what is visible, the
// width of a zoom rectangle being dragged, and the Δt of a selected stretch.
#include <qcustomplot.h>

#include <QLabel>

#include "app/app.h"
#include "plot/delta_t_label.h"
#include "plot/navigation_toolbar.h"
#include "plot/plot_events.h"

namespace {

QString texte_duree(double d) { return QString("Durée de la sélection : %1 s").arg(d, 0, 'f', 4); }

}  // namespace

void App::on_xlim_changed() {
    if (nombre_echantillons() <= 1 || graphes_en_direct()) return;
    const QCPRange r = fig1->xAxis->range();
    text_duree_selection->setText(texte_duree(r.upper - r.lower));
    spectre_partie_visible();
}

bool App::is_zoom_active() const { return toolbar_fig1->isZoomActive(); }

void App::on_mouse_press_fig1(const PlotMouseEvent& e) {
    if (e.inAxes && is_zoom_active()) x_start = e.x;
}

void App::on_mouse_motion_fig1(const PlotMouseEvent& e) {
    if (x_start && e.inAxes && is_zoom_active())
        text_duree_selection->setText(texte_duree(std::abs(e.x - *x_start)));
}

void App::on_mouse_release_fig1(const PlotMouseEvent&) { x_start.reset(); }

void App::onmove(double t_min, double t_max) { texte_dt->moved(t_min, t_max); }

void App::onselect(double t_min, double t_max) { texte_dt->selected(t_min, t_max); }

void App::remove_texte_delta_t() { texte_dt->remove(); }

void App::supprime_etiquette_delta_t(const PlotMouseEvent&) { texte_dt->released(); }

void App::touche_escape() {
    remove_texte_delta_t();
    remove_texte_delta_t_vitesse();
}
