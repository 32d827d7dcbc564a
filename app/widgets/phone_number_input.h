#pragma once

#include "app/utils/phone_number_parser.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

// A phone-number field with a country selector at its start. The number is formatted as it is
// typed (at most 15 characters, phone keyboard, no validation of its own); every change of the
// text or of the country reports a PhoneNumberRecord. The selector opens a list of countries
// with their flags over the screen.
class PhoneNumberInput : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 15;

    explicit PhoneNumberInput(const QString& initialIsoCode = QStringLiteral("US"), QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QPushButton* countryButton() const { return m_countryButton; }
    QString isoCode() const { return m_isoCode; }
    void setIsoCode(const QString& isoCode);
    // The record for the current text and country.
    PhoneNumberRecord record() const;
    // Opens the country list; the chosen country replaces the current one.
    void openCountryPicker();

signals:
    void changed(const PhoneNumberRecord& record);
    // The keyboard's "done" action.
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edited(const QString& text);
    void refreshCountry();

    QString m_isoCode;
    QPushButton* m_countryButton;
    QLineEdit* m_field;
    qsizetype m_digits = 0;
};
