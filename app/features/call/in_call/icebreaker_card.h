#pragma once

#include <QWidget>

class QPainter;

// One icebreaker question on a card in its category's colour: the category in capitals on a chip
// at the top, the question in the middle of the rest.
class IcebreakerCard : public QWidget {
    Q_OBJECT
public:
    IcebreakerCard(QString category, QString question, QWidget* parent = nullptr);

    // Paints a card filling box (the 8-pixel margin on each side included).
    static void paint(QPainter& painter, const QRectF& box, const QString& category, const QString& question);

    QSize sizeHint() const override { return { 340, 200 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_category;
    QString m_question;
};
