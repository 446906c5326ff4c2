/*
 * Builds the dialogs' labels and buttons ready styled but without a parent, so the layout or
 * widget that receives them must take ownership.
 */
#include "widgets/dialog_parts.h"

#include "widgets/fonts.h"

QLabel* titre_dialogue(const QString& texte, const QString& couleur_fond) {
    auto* l = new QLabel(texte);
    l->setFont(police("Calibri", 40, true));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QString("color: #57b82e; background-color: %1;").arg(couleur_fond));
    return l;
}

QLabel* consigne_dialogue(const QString& texte, const QString& couleur_fond) {
    auto* l = new QLabel(texte);
    l->setFont(police("Calibri", 22, true));
    l->setStyleSheet(QString("color: white; background-color: %1;").arg(couleur_fond));
    return l;
}

QPushButton* bouton_dialogue(const QString& texte, std::function<void()> action) {
    auto* b = new QPushButton(texte);
    b->setFixedWidth(100);
    b->setFont(police("Calibri", 20, true));
    b->setCursor(Qt::PointingHandCursor);
    // A button inside a QDialog is auto-default unless told otherwise, and Enter typed in a field
    // could then click it.
    b->setAutoDefault(false);
    b->setStyleSheet(
        "QPushButton { color: white; background-color: #0066ff; border: none;"
        " border-radius: 6px; padding: 4px; }"
        "QPushButton:hover { background-color: #2f82ff; }");
    // The action moves into the connection and lives as long as the button; an empty one makes
    // clicks do nothing.
    QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] {
        if (action) action();
    });
    return b;
}
