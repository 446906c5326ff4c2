/*
 * Lays out a logo and a text label in a row, and lets callers change the text's font later.
 */
#include "app/home/logo_title.h"

#include <QHBoxLayout>

#include "widgets/fonts.h"

LogoTitle::LogoTitle(QWidget* parent, const QPixmap& logo, const QString& texte) : QWidget(parent) {
    setStyleSheet("background: white;");
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    logo_ = new QLabel(this);
    logo_->setPixmap(logo);
    texte_ = new QLabel(texte, this);
    texte_->setStyleSheet("color: #404040; background: white;");
    l->addWidget(logo_);
    l->addWidget(texte_);
    // Takes up the spare width, so both labels stay together at the left.
    l->addStretch(1);
    // The :: reaches the free function, which the member of the same name hides.
    set_police(::police("Roboto", 38, true));
}

void LogoTitle::set_police(const QFont& police) { texte_->setFont(police); }
QFont LogoTitle::police() const { return texte_->font(); }
QString LogoTitle::texte() const { return texte_->text(); }
