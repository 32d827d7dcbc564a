#pragma once

#include <QWidget>

class DmIconButton;
class QLineEdit;

// The inbox's search bar: a rounded field ("Search conversations...") with a cross that clears
// it while it holds text, and beside it the round button to the contacts.
class DmInboxSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit DmInboxSearchBar(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    DmIconButton* clearButton() const { return m_clear; }
    DmIconButton* contactsButton() const { return m_contacts; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void queryChanged(const QString& text);
    void contactsRequested();

private:
    QLineEdit* m_field;
    DmIconButton* m_clear;
    DmIconButton* m_contacts;
};
