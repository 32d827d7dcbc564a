#pragma once

#include "app/features/connect/home/language_options.h"

#include <QWidget>

#include <functional>

class LanguageList;
class QLineEdit;

// "Select Language": the language matches should speak, from twenty, filtered as the user
// types. A tap on a row hands its code to onSelected and closes the screen; the back arrow
// closes it without a choice. The check marks the language the screen was opened with.
class LanguagePickerScreen : public QWidget {
    Q_OBJECT
public:
    LanguagePickerScreen(
        QString selected, std::function<void(const QString& code)> onSelected, QWidget* parent = nullptr);

    QString selected() const { return m_selected; }
    QString query() const { return m_query; }
    // The rows shown now.
    QList<LanguageOption> filtered() const;
    QLineEdit* searchField() const { return m_search; }
    LanguageList* list() const { return m_list; }

    void setQuery(const QString& query);
    void choose(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void close();

    const QString m_selected;
    std::function<void(const QString&)> m_onSelected;
    QString m_query;
    QLineEdit* m_search = nullptr;
    LanguageList* m_list = nullptr;
};
