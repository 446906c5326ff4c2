#pragma once
// A home panel's title: the logo left of the activity's name.
#include <QLabel>
#include <QWidget>

class LogoTitle : public QWidget {
    Q_OBJECT
public:
    LogoTitle(QWidget* parent, const QPixmap& logo, const QString& texte);
    void set_police(const QFont& police);
    QFont police() const;
    QString texte() const;

private:
    QLabel* logo_;
    QLabel* texte_;
};
