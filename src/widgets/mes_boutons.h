#pragma once
// Icon button of the screens' menus: its picture changes under the mouse and
// a yellow tooltip names its action.
#include <QGridLayout>
#include <QPixmap>
#include <QPushButton>
#include <functional>

#include "widgets/tooltip.h"

class Mes_Boutons : public QPushButton {
    Q_OBJECT
public:
    // Builds the button in `master`'s grid at (row, col), 5 px above and 30 px
    // below, and attaches its tooltip. A null command makes clicks do nothing.
    Mes_Boutons(QWidget* master, const QVariant& text_tooltip, const QPixmap& image_normale,
                const QPixmap& image_hover, int row, int col,
                std::function<void()> command = nullptr);

    // Lays the button again in its own cell (a busy twin over its button).
    void placer_dans_grille();
    // Takes the button off the grid without destroying it.
    void retirer_de_grille();
    bool est_dans_grille() const;

    void set_images(const QPixmap& normale, const QPixmap& hover);
    const QPixmap& image_normale() const { return image_normale_; }
    const QPixmap& image_hover() const { return image_hover_; }
    bool survole() const { return survole_; }

    int row;
    int column;
    std::function<void()> command;
    Tooltip* tooltip() const { return tooltip_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void on_enter();
    void on_leave();
    QGridLayout* grille() const;

    QPixmap image_normale_;
    QPixmap image_hover_;
    Tooltip* tooltip_ = nullptr;
    bool survole_ = false;
};
