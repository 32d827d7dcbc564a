#pragma once

#include "app/features/connect/home/language_options.h"

#include <QWidget>

#include <functional>

// The rows of the language picker, painted: a large flag, the name (semibold on the selected
// language) and, on that row only, an accent check.
class LanguageList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;

    LanguageList(QString selected, std::function<void(const QString& code)> onTap, QWidget* parent = nullptr);

    void setOptions(QList<LanguageOption> options);
    const QList<LanguageOption>& options() const { return m_options; }
    // The row that carries the check, or -1.
    int checkedRow() const;
    QRect rowRect(int row) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_selected;
    std::function<void(const QString&)> m_onTap;
    QList<LanguageOption> m_options;
};
