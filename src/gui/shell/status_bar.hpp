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

    // The whole message, also when the line shows it shortened.
    QString message() const { return full_text_; }
    QString level() const { return level_; }
    bool progress_shown() const { return progress_shown_; }
    QString counter() const;
    int progress_permille() const;  // the bar's value, 0 to 1000
    QLabel* message_label() const { return message_; }
    QWidget* progress_group() const { return group_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // Every message and every progress step, as shown (for observers and tests).
    void status_changed(const QString& text, const QString& level);
    void progress_changed(long long current, long long total);

private:
    // Shows the message in the label's width: a longer one loses its middle
    // ("…") and keeps the whole text as its tooltip.
    void fit_message();
    // Gives the label's accessible name the whole message and tells assistive
    // technology that it changed.
    void announce();

    QString full_text_;
    QLabel* message_;
    QWidget* group_;
    QProgressBar* bar_;
    QLabel* counter_;
    QString level_ = QStringLiteral("info");
    bool progress_shown_ = false;
};

}  // namespace domain_quorvel::gui
