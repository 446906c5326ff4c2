#pragma once
// The program's message boxes: one component, configured per box.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QVBoxLayout;

struct MessageBoxSpec {
    QString titre;
    QString texte;
    // "cancel" or "warning" for a built-in icon; otherwise a picture path
    // as the program writes it ("images\question.png").
    QString icone;
    QStringList boutons;
    int largeur_boite = 400;
    int largeur_bouton = 50;
    int retour_ligne = 400;  // wrap length of the text, px
    int marge = 20;          // horizontal margin each side of the text, px
    // false: no close control at all. Window managers may ignore a request
    // for a title bar without its close button (Openbox does), so such a box
    // has no window-manager frame and draws its own title bar, by which it
    // is moved.
    bool bouton_fermeture = true;
    bool attend = false;
    bool couleurs_par_defaut = false;  // keep the toolkit's button colours
};

class MessageBox : public QDialog {
    Q_OBJECT
public:
    MessageBox(QWidget* parent, const MessageBoxSpec& spec);
    const MessageBoxSpec& spec() const { return spec_; }
    // The text of the button that closed the box, or nothing.
    std::optional<QString> reponse() const { return reponse_; }
    // Puts `widget` under the box's text, in the text's column.
    void ajouter_sous_texte(QWidget* widget);

private:
    class BarreTitre;
    MessageBoxSpec spec_;
    QVBoxLayout* colonne_texte_ = nullptr;
    std::optional<QString> reponse_;
};

// Shows a box over `parent`'s window, which it concerns: above it also when
// that window stays on top, and not held back when it is modal. A box that
// waits returns the button pressed (or nothing when closed another way) once
// it is closed; one that does not wait is shown, left to the user, and the
// call returns nothing at once.
std::optional<QString> afficher_message(QWidget* parent, const MessageBoxSpec& spec);

// Asks a question in a box over `parent`'s window, modal to the whole program,
// without waiting for it: `reponse` runs on this thread once the box is
// closed, with the button pressed (or nothing when closed another way).
void poser_question(QWidget* parent, const MessageBoxSpec& spec,
                    std::function<void(std::optional<QString>)> reponse);

// Every box of the program.
namespace boites {
MessageBoxSpec quitter();
MessageBoxSpec lecture_fichier_impossible();
MessageBoxSpec enregistrement_en_cours();
MessageBoxSpec aucun_signal_a_ecouter();
MessageBoxSpec ecriture_fichier_impossible();
MessageBoxSpec aucun_signal_a_enregistrer();
MessageBoxSpec sonotheque_introuvable();
MessageBoxSpec sonotheque_illisible();
MessageBoxSpec probleme_micro();
MessageBoxSpec lecture_signal_impossible();
// The proposal of the span between the two arrivals found no clap.
MessageBoxSpec aucun_claquement();
// A recording that the device or the memory ended, of which `secondes` are
// kept as the Signal.
MessageBoxSpec enregistrement_interrompu(double secondes);
// A picture or a table of a graph could not be written.
MessageBoxSpec enregistrement_graphique_impossible();
// A sound file whose reading would take `octets` of memory, more than a
// sound takes without asking, of a machine of `memoire` (when known):
// "Non" or "Oui".
MessageBoxSpec lecture_grand_son(std::uint64_t octets, std::optional<std::uint64_t> memoire);
}  // namespace boites
