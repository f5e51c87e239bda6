#pragma once
// Floating notifications at the top right of the window: at most five at once,
// each closing itself after its display time.

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QTimer;
class QWidget;

namespace domain_quorvel::gui {

inline constexpr int MAX_TOASTS = 5;

class Toast : public QFrame {
    Q_OBJECT
public:
    // Levels: "info" (default), "success", "warning", "danger"; any other reads as "info".
    Toast(QWidget* parent, const QString& title, const QString& message,
          const QString& level = QStringLiteral("info"), int display_ms = 8000,
          std::function<void()> on_click = {});

    // Stops the auto-dismiss timer and destroys the toast (later, on the event loop).
    void dismiss();

    const QString& title() const { return title_; }
    const QString& message() const { return message_; }
    const QString& level() const { return level_; }
    int display_ms() const { return display_ms_; }
    bool dismissed() const { return dismissed_; }
    // As a user's left click on the message.
    void click();
    // The close button "x".
    QWidget* close_button() const { return close_; }
    QWidget* message_label() const { return message_label_; }
    QWidget* title_label() const { return title_label_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A toast with an action takes the keyboard focus (Tab); Enter or Space
    // there is its click, Escape closes it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString title_, message_, level_;
    int display_ms_;
    std::function<void()> on_click_;
    QTimer* timer_ = nullptr;
    QWidget* close_ = nullptr;
    QWidget* message_label_ = nullptr;
    QWidget* title_label_ = nullptr;
    bool dismissed_ = false;
};

class ToastManager : public QObject {
    Q_OBJECT
public:
    explicit ToastManager(QWidget* window);

    Toast* show(const QString& title, const QString& message,
                const QString& level = QStringLiteral("info"), int display_ms = 8000,
                std::function<void()> on_click = {});

    // The toasts on show, oldest first.
    std::vector<Toast*> live() const;
    // Whether the column of toasts is placed on the window.
    bool column_placed() const;
    QWidget* column() const { return column_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tidy_up();
    void place_column();

    QWidget* window_;
    QWidget* column_ = nullptr;
    std::vector<QPointer<Toast>> toasts_;
    bool placed_ = false;
};

}  // namespace domain_quorvel::gui
