#pragma once
// The pieces that the dialogs' contents share: the green heading, the white
// instruction labels and the blue "Ok" / "Annuler" / "Fermer" buttons.
#include <QLabel>
#include <QPushButton>
#include <functional>

// Calibri 40 bold, "#57b82e" on the dialog's background, centred.
QLabel* titre_dialogue(const QString& texte, const QString& couleur_fond);
// Calibri 22 bold, white on the dialog's background.
QLabel* consigne_dialogue(const QString& texte, const QString& couleur_fond);
// 100 px wide, Calibri 20 bold, "#0066ff", "#2f82ff" under the mouse; runs
// `action` on a click.
QPushButton* bouton_dialogue(const QString& texte, std::function<void()> action);
