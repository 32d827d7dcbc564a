#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

// The support-category list: a light-blue rounded panel with one row per item; a tap on a row
// calls onSelected with its text. Its owner hides it.
class DropDownSupport : public QWidget {
    Q_OBJECT
public:
    DropDownSupport(QStringList items, std::function<void(const QString&)> onSelected, QWidget* parent = nullptr);

    const QStringList& items() const { return m_items; }

private:
    QStringList m_items;
};
