#pragma once
// The base of every page: a frame in BG_SURFACE that the window shows in its
// content area, with hooks for being shown and hidden.

#include <QFrame>
#include <QString>

class QWidget;

namespace domain_quorvel::gui {

class DomainQuorvelApp;

class BasePage : public QFrame {
    Q_OBJECT
public:
    BasePage(QWidget* parent, DomainQuorvelApp* app, QString page_name, QString page_title);

    const QString& page_name() const { return page_name_; }
    const QString& page_title() const { return page_title_; }

    // The page has just been shown.
    virtual void on_enter() {}
    // The page is about to be hidden.
    virtual void on_leave() {}
    // The control that takes the keyboard when the page is shown (none: the page).
    virtual QWidget* main_entry() { return nullptr; }

protected:
    DomainQuorvelApp* app;

private:
    QString page_name_;
    QString page_title_;
};

}  // namespace domain_quorvel::gui
