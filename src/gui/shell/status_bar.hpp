#pragma once
// The one-line status of the content area, with an optional progress group.

#include <QFrame>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

namespace domain_quorvel::gui {

class StatusBar : public QFrame {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent);

    // Levels: "info" (default), "success", "error", "warning", "active"; any other
    // reads as "info".
    void set_status(const QString& text, const QString& level = QStringLiteral("info"));
    void show_progress(long long current, long long total);
    void hide_progress();

    QString message() const;
    QString level() const { return level_; }
    bool progress_shown() const { return progress_shown_; }
    QString counter() const;
    int progress_permille() const;  // the bar's value, 0 to 1000
    QLabel* message_label() const { return message_; }
    QWidget* progress_group() const { return group_; }

Q_SIGNALS:
    // Every message and every progress step, as shown (for observers and tests).
    void status_changed(const QString& text, const QString& level);
    void progress_changed(long long current, long long total);

private:
    QLabel* message_;
    QWidget* group_;
    QProgressBar* bar_;
    QLabel* counter_;
    QString level_ = QStringLiteral("info");
    bool progress_shown_ = false;
};

}  // namespace domain_quorvel::gui
