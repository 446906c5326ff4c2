#pragma once
// The window "Mesures de la vitesse du son" of the speed screen: the table of
// the measurements made during a practical (d typed in, Δt read from the span
// shown on the speed graph, v = d / Δt), their mean, standard deviation and
// standard uncertainty, the speed expected at the air's temperature, and the
// graph d = f(Δt) with its line through the origin. Not modal. Its content
// lives in a MesuresSession that the main window keeps for the session, so
// that closing and opening it again, or going home and back, loses nothing.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "plot/plot_export.h"
#include "speed/measurement_table.h"
#include "widgets/dialog_window.h"

class GraphiqueMesures;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

struct MesuresSession {
    MeasurementTable tableau;
    QString distance;            // the distance field's text
    QString temperature = "20";  // the temperature field's text, in °C
};

class FenetreMesures : public Fenetre_dialogue {
public:
    // `delta_t` gives the Δt of the span shown on the speed graph, nothing
    // without one; `fermer` is the window's close operation.
    FenetreMesures(QWidget* main_window, std::shared_ptr<MesuresSession> session,
                   std::function<std::optional<double>()> delta_t, std::function<void()> fermer);

    // Builds the content, once the dialog steps are applied.
    void construire(const QString& couleur_fond);

    // "Ajouter la mesure": a row from the span's Δt and the distance field.
    void ajouter_mesure();
    // Deletes the row selected in the table (the button and the Delete key).
    void supprimer_mesure();

    QLineEdit* champ_distance = nullptr;
    QLineEdit* champ_temperature = nullptr;
    QLabel* erreur_distance = nullptr;
    QLabel* erreur_temperature = nullptr;
    QLabel* message = nullptr;  // why a row was not added
    QPushButton* bouton_ajouter = nullptr;
    QPushButton* bouton_supprimer = nullptr;
    QPushButton* bouton_enregistrer = nullptr;
    QTableWidget* tableau = nullptr;
    QLabel* resultats = nullptr;  // mean, s, u, expected value and gap
    GraphiqueMesures* graphique = nullptr;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    // Reads the temperature field: its value when plausible, and the message
    // beside it otherwise.
    std::optional<double> temperature_lue();
    std::optional<double> distance_lue(bool vide_accepte);
    void remplir_tableau();
    void maj_resultats();

    std::shared_ptr<MesuresSession> session_;  // outlives the window, whichever goes first
    std::function<std::optional<double>()> delta_t_;
};

// Writes the table (n, d, Δt, v as the window shows them) as CSV of `forme`,
// whole or not at all. False when the file could not be written.
bool ecrire_tableau_mesures_csv(const MeasurementTable& tableau, const QString& chemin,
                                CsvFlavour forme);
