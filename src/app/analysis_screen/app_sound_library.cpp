// The sound library dialog: a list of titled sounds kept beside the program,
// one of which becomes the current Signal.
#include <QListWidget>
#include <QStandardPaths>

#include "analysis/sound_library.h"
#include "app/app.h"
#include "widgets/dialog_parts.h"
#include "widgets/dialog_window.h"
#include "widgets/fonts.h"
#include "widgets/grid_place.h"
#include "widgets/message_box.h"

namespace {

// Library strings are UTF-8; the length is passed along, so the conversion doesn't look for a
// terminating zero.
QString texte(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace

// Shows the dialog with an empty list and lets a task read the library; fin_lecture fills the list
// when the task ends. A slow disk therefore doesn't delay the window.
void App::toplevel_sonotheque() {
    if (is_ecouter_signal || vue_directe_active()) return;
    btn_note_rouge->placer_dans_grille();
    auto* d = ouvrir_dialogue("sonotheque_toplevel", 600, 490, true,
                              [this] { fermer_toplevel_sonotheque(); });
    sonotheque_toplevel = d;
    QGridLayout* g = grille_dialogue(d);
    placer(g, titre_dialogue("La sonothèque", couleur_fond), {0, 0, 1, 1, {0, 15, 0, 15}, {}});
    placer(g, consigne_dialogue("Sélectionne un signal sonore :", couleur_fond),
           {1, 0, 1, 1, {30, 5, 30, 20}, Qt::AlignLeft});
    listbox_sonotheque = new QListWidget;
    listbox_sonotheque->setObjectName("listbox_sonotheque");
    listbox_sonotheque->setFixedHeight(250);
    listbox_sonotheque->setFont(police("Calibri", 20));
    listbox_sonotheque->setSelectionMode(QAbstractItemView::SingleSelection);
    listbox_sonotheque->setStyleSheet(
        "QListWidget { background-color: white; color: black; border: none; outline: none; }"
        "QListWidget::item:hover { background-color: #d60093; color: white; }"
        "QListWidget::item:selected { background-color: #d60093; color: white; }");
    placer(g, listbox_sonotheque, {2, 0, 1, 1, {30, 0, 30, 5}, {}});
    // "Ok" and "Annuler" share one cell, both aligned right; only their right margins, 160 and 40,
    // keep them apart. A button wider than the difference of 120 px would overlap its neighbour.
    placer(g, bouton_dialogue("Ok", [this] { selection_sonotheque(); }),
           {3, 0, 1, 1, {0, 20, 160, 10}, Qt::AlignRight});
    placer(g, bouton_dialogue("Annuler", [this] { fermer_toplevel_sonotheque(); }),
           {3, 0, 1, 1, {0, 20, 40, 10}, Qt::AlignRight});
    g->setRowStretch(4, 1);

    // The list is read off the main thread; the dialog fills when it arrives.
    signal_sonotheque.clear();
    // Tells a list still being read from one that was read and is empty, which the widget alone
    // can't show.
    liste_sonotheque_lue = false;
    // Shared by the task, which writes it, and the completion, which reads it afterwards; it lives
    // until the last of them is gone, even if the dialog closes first.
    auto lu = std::make_shared<LibraryList>();
    // The QPointer turns null if the dialog is destroyed. The comparison with sonotheque_toplevel
    // covers the other case, a second dialog opened since, which must not receive this list.
    auto fin_lecture = [this, lu, d = QPointer<Fenetre_dialogue>(d)] {
        if (!d || sonotheque_toplevel != d) return;  // closed meanwhile
        LibraryList liste = std::move(*lu);
        // Over the dialog, which stays on top and holds the input.
        if (liste.status == LibraryList::Status::missing)
            afficher_message(d, boites::sonotheque_introuvable());
        else if (liste.status == LibraryList::Status::unreadable)
            afficher_message(d, boites::sonotheque_illisible());
        // The rows are added in the order of this vector, so row n of the list is entry n;
        // selection_sonotheque depends on it, and sorting the widget alone would open the wrong
        // sound.
        signal_sonotheque = std::move(liste.entries);
        for (const LibraryEntry& e : signal_sonotheque)
            listbox_sonotheque->addItem(texte(e.title()));
        liste_sonotheque_lue = true;
    };
    // The user's own sounds follow those beside the program. A reading still
    // under way for a dialog closed meanwhile is abandoned.
    const std::filesystem::path perso(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdU16String());
    // The task touches only lu and its own copy of the path, no widget. The "." is the current
    // directory, so the library is found only if the program runs from its folder.
    tache_sonotheque_->replace(
        [lu, perso](TaskRunner::Context&) { *lu = read_library_lists(".", perso); }, fin_lecture);
    d->show();
}

// Turns the selected row into a sound to read. With no selection, or while the list is still
// empty, the row is -1 and "Ok" merely closes the dialog.
void App::selection_sonotheque() {
    if (!sonotheque_toplevel) return;
    const QList<QListWidgetItem*> choisis = listbox_sonotheque->selectedItems();
    const int choix = choisis.isEmpty() ? -1 : listbox_sonotheque->row(choisis.front());
    if (choix < 0 || choix >= int(signal_sonotheque.size())) {
        fermer_toplevel_sonotheque();
        return;
    }
    // A copy, so that the title and path stay usable whatever the closing below does to the list.
    const LibraryEntry entree = signal_sonotheque[std::size_t(choix)];
    if (entree.file_name().empty()) {
        fermer_toplevel_sonotheque();
        return;
    }
    // Goes through UTF-16 to keep accented names intact, with the forward slashes that Qt uses in
    // paths.
    const QString chemin =
        QString::fromStdU16String(library_sound_path(entree).generic_u16string());
    fermer_toplevel_sonotheque();
    // Set before the reading, whose end appends the sample rate: "La" becomes "La  (fe = 44100
    // Hz)". If the reading fails or is cancelled, the title of the sound still loaded comes back.
    intitule_signal = texte(entree.title());
    lire_fichier_audio(chemin);
}

// Doesn't stop a reading under way: its completion finds the dialog gone and drops the list.
void App::fermer_toplevel_sonotheque() {
    detruire_dialogue(sonotheque_toplevel);
    listbox_sonotheque = nullptr;
    btn_note_rouge->retirer_de_grille();
}
