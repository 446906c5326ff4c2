#pragma once
// The program's yellow tooltip: a small styled window shown while the pointer
// rests over its widget.
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

class TooltipWindow;

class Tooltip : public QObject {
    Q_OBJECT
public:
    // `texte` may be a text, a number or nothing (an invalid QVariant).
    Tooltip(QWidget* widget, const QVariant& texte);
    ~Tooltip() override;

    void configure(const QVariant& texte);
    QString texte() const { return texte_; }
    // The popup window, for tests; it exists for the tooltip's whole life.
    QWidget* fenetre() const;
    bool est_visible() const;
    // Shows it at once beside the pointer (a slider's value while it moves).
    void montrer() { afficher(); }

    // Its look: dark grey bold Calibri on yellow, corners rounded, 90 % opaque.
    static const QColor couleur_texte;
    static const QColor couleur_fond;
    static constexpr int rayon_coins = 6;
    static constexpr double opacite = 0.9;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void afficher();
    void masquer();

    QPointer<QWidget> widget_;
    TooltipWindow* fenetre_ = nullptr;
    QTimer delai_;
    QString texte_;
};
