#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class CircularProgressIndicator;
class FilledButton;
class MaterialIconView;
class QLineEdit;
class StyledText;
class UsernameField;

// Replaces the user's public handle. While the user types it checks that the new handle differs
// from the current one and is long enough, then asks the backend, 500 ms after the last change,
// whether it is free; "Confirm Change" is enabled only for a handle reported available. A change
// is stored locally and the screen is popped with the new handle as its result.
class UsernameChangeScreen : public QWidget {
    Q_OBJECT
public:
    enum class AvailabilityStatus { idle, sameAsCurrent, tooShort, checking, available, taken, error };
    Q_ENUM(AvailabilityStatus)

    // Preferences written by a successful change, read by the profile editor.
    static constexpr auto kUserHandleKey = "user_handle";
    static constexpr auto kLastUsernameChangeDateKey = "last_username_change_date";
    static constexpr int kDebounceMs = 500;
    static constexpr int kMinimumLength = 4;
    static constexpr int kMaximumLength = 30;

    explicit UsernameChangeScreen(QString currentHandle, QWidget* parent = nullptr);
    ~UsernameChangeScreen() override;

    const QString& currentHandle() const { return m_currentHandle; }
    AvailabilityStatus status() const { return m_status; }
    // The status line's text; empty while idle.
    QString statusText() const;
    bool canConfirm() const;

    // What the input keeps of text: the allowed characters, at most kMaximumLength of them.
    static QString allowedHandleText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onChanged();
    void onEdited(const QString& text);
    QString trimmedInput() const;
    void setStatus(AvailabilityStatus status, std::optional<QString> message = std::nullopt);
    void refresh();
    QCoro::Task<> checkAvailability(QString handle);
    QCoro::Task<> confirmChange();

    QString m_currentHandle;
    AvailabilityStatus m_status = AvailabilityStatus::idle;
    std::optional<QString> m_statusMessage;
    bool m_saving = false;
    quint64 m_debounceTimer = 0;

    UsernameField* m_field = nullptr;
    QLineEdit* m_input = nullptr;
    QWidget* m_statusRow = nullptr;
    MaterialIconView* m_statusIcon = nullptr;
    CircularProgressIndicator* m_statusSpinner = nullptr;
    StyledText* m_statusLabel = nullptr;
    FilledButton* m_confirm = nullptr;
};
