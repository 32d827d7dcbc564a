#pragma once

#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class QLineEdit;

// Six boxes for a one-time code, one digit each, in a centred row that wraps when it must. A box
// takes digits only: other characters are dropped as they are typed or pasted. A digit moves the
// focus to the next box and a deletion back to the previous one.
//
// By default each box is (width − 20) / 6 wide, held between 40 and 56, 1.2 times as high, and
// boxes and runs are 4 apart; a row can also have boxes of one fixed size and spacing. The digit
// is drawn at half the box width.
class CodeBoxRow : public QWidget {
    Q_OBJECT
public:
    enum class InputRule {
        // A box keeps one digit: a paste gives it the first digit, a second digit typed into a
        // filled box is refused. The Enter key does nothing.
        singleDigit,
        // Input longer than one digit spills over: six digits or more fill the whole row from the
        // first box, fewer fill this box and the ones after it. A row made complete this way or
        // by a typed digit reports codeEntered. The Enter key moves to the next box.
        spill,
        // Input longer than one digit (a paste, a second digit typed into a filled box) empties the
        // box; six digits or more then fill the whole row from the first box, fewer are dropped.
        // A row made complete this way or by a typed digit reports codeEntered. The Enter key does
        // nothing.
        wholeCode,
    };

    struct FixedBoxes {
        int width = 48;
        int height = 60;
        int spacing = 8;
    };

    explicit CodeBoxRow(InputRule rule, QWidget* parent = nullptr);
    CodeBoxRow(InputRule rule, FixedBoxes fixed, QWidget* parent = nullptr);

    static constexpr int kBoxCount = 6;
    static constexpr int kSpacing = 4;
    static constexpr double kMinBoxWidth = 40;
    static constexpr double kMaxBoxWidth = 56;

    InputRule rule() const { return m_rule; }
    // The boxes' texts joined in order; complete at six characters.
    QString code() const;
    bool isComplete() const { return code().size() == kBoxCount; }
    QLineEdit* box(int index) const { return m_boxes.at(static_cast<size_t>(index)); }
    // The box that holds the keyboard focus of its window, or -1.
    int focusedBox() const;
    void focusBox(int index);
    // Empties every box.
    void clear();
    void setBoxesEnabled(bool enabled);
    // The box width for a row this wide, when the boxes fit the row.
    static double boxWidthFor(int width);
    int spacing() const { return m_fixed ? m_fixed->spacing : kSpacing; }
    double boxWidth() const { return m_boxWidth; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A box's text changed (typed, pasted or deleted).
    void codeChanged();
    // Under the spill rule: the input just left six digits in the row.
    void codeEntered();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CodeBoxRow(InputRule rule, std::optional<FixedBoxes> fixed, QWidget* parent);
    void edited(int index, const QString& text);
    void apply(int index, const QString& text);
    void setBox(int index, const QString& text);
    void applyBoxSize(double width);
    double widthFor(int rowWidth) const;
    int heightOf(double boxWidth) const;

    InputRule m_rule;
    std::optional<FixedBoxes> m_fixed;
    std::array<QLineEdit*, kBoxCount> m_boxes {};
    // Each box's text as last accepted, to undo what the digit filter refuses. A user's edit
    // reports the text twice (edited, then changed); the second report is not taken as accepted.
    QStringList m_texts;
    bool m_handling = false;
    int m_editedBox = -1;
    double m_boxWidth = kMaxBoxWidth;
};
