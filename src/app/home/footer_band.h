#pragma once
// The footer band along the bottom of the main window: a decoration picture
// stretched to the window's width, a credit line near the right edge and the
// status text of the screen shown, on top.
#include <QPixmap>
#include <QWidget>
#include <functional>

class FooterBand : public QWidget {
    Q_OBJECT
public:
    static constexpr int hauteur = 32;
    static constexpr int recul_credit = 370;  // credit line's left edge, from the right edge

    explicit FooterBand(QWidget* parent);

    // Replaces the picture, the credit line and the status text together.
    void redessiner(const QPixmap& image, int x_credit, const QString& statut);
    void set_texte_sonotheque(const QString& statut);

    QString texte_sonotheque() const { return statut_; }
    int x_credit() const { return x_credit_; }
    QSize taille_image() const { return image_.size(); }
    static QString texte_credit();

    std::function<void()> on_resize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QPixmap image_;
    int x_credit_ = 0;
    QString statut_;
};
