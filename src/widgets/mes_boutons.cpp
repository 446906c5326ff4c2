/*
 * Shows one of two pictures on a flat button, depending on the mouse, and runs a command on a
 * click. The constructor sizes the button from its normal picture and places it in the parent's
 * grid; without a parent laid out as a grid, placing and removing do nothing. survole_ remembers
 * the hover state, so set_images can change the pictures while the mouse is over the button.
 */
#include "widgets/mes_boutons.h"

#include "widgets/grid_place.h"

Mes_Boutons::Mes_Boutons(QWidget* master, const QVariant& text_tooltip,
                         const QPixmap& image_normale, const QPixmap& image_hover, int row_,
                         int col, std::function<void()> command_)
    : QPushButton(master),
      row(row_),
      column(col),
      command(std::move(command_)),
      image_normale_(image_normale),
      image_hover_(image_hover) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setText({});
    setStyleSheet(
        "QPushButton { background: transparent; border: none; padding: 0px; margin: 0px;"
        " font-family: 'Roboto'; font-size: 12px; font-weight: bold; }");
    set_images(image_normale_, image_hover_);
    // command is read at the moment of the click, so assigning the public member later changes
    // what the button does.
    connect(this, &QPushButton::clicked, this, [this] {
        if (command) command();
    });
    placer_dans_grille();
    tooltip_ = new Tooltip(this, text_tooltip);
}

void Mes_Boutons::set_images(const QPixmap& normale, const QPixmap& hover) {
    image_normale_ = normale;
    image_hover_ = hover;
    // In logical pixels: a 96 x 96 picture with a pixel ratio of 2 gives a 48 x 48 button. Narrow
    // pictures still get a button 34 px wide.
    const QSize taille = normale.deviceIndependentSize().toSize();
    setIconSize(taille);
    setFixedSize(std::max(34, taille.width()), taille.height());
    setIcon(QIcon(survole_ ? image_hover_ : image_normale_));
}

QGridLayout* Mes_Boutons::grille() const {
    return parentWidget() ? qobject_cast<QGridLayout*>(parentWidget()->layout()) : nullptr;
}

void Mes_Boutons::placer_dans_grille() {
    if (QGridLayout* g = grille()) {
        placer(g, this, {row, column, 1, 1, QMargins(0, 5, 0, 30), Qt::AlignCenter});
        // Puts this button above another one sharing its cell.
        raise();
    }
}

void Mes_Boutons::retirer_de_grille() {
    if (QGridLayout* g = grille()) retirer(g, this);
}

bool Mes_Boutons::est_dans_grille() const {
    const QGridLayout* g = grille();
    return g && est_place(g, this);
}

void Mes_Boutons::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    on_enter();
}

void Mes_Boutons::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    on_leave();
}

void Mes_Boutons::on_enter() {
    survole_ = true;
    setIcon(QIcon(image_hover_));
}

void Mes_Boutons::on_leave() {
    survole_ = false;
    setIcon(QIcon(image_normale_));
}
