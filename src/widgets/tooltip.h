#pragma once
// The program's yellow tooltip: a small styled window shown while the pointer
// rests over its widget.
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVariant>

class Tooltip : public QObject {
    Q_OBJECT
public:
    // `texte` may be a text, a number or nothing (an invalid QVariant).
    Tooltip(QWidget* widget, const QVariant& texte);
    ~Tooltip() override;

    void configure(const QVariant& texte);
    QString texte() const { return texte_; }
    // The popup window, for tests; it exists for the tooltip's whole life.
    QLabel* fenetre() const { return fenetre_; }
    bool est_visible() const;
    // Shows it at once beside the pointer (a slider's value while it moves).
    void montrer() { afficher(); }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void afficher();
    void masquer();

    QPointer<QWidget> widget_;
    QLabel* fenetre_ = nullptr;
    QTimer delai_;
    QString texte_;
};
