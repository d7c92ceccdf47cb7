#pragma once
// The numeric edit: keeps a floating-point value, shows it with thousands separators while it
// does not have the focus, and restricts typing to a signed number with a fixed count of decimals.
#include <functional>

#include <QLineEdit>

#include "platform/core/FormatSettings.h"

namespace ui {

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    /// Separators from `settings` (the library's format settings).
    explicit TNumEdit(QWidget* parent = nullptr, const core::FormatSettings& settings = core::FormatSettings::brazil());

    /// Read from the text: digits and the first decimal separator, a leading "-" negates.
    double Value() const;
    /// Fixed notation with Decimals decimals, no thousands separators.
    void setValue(double value);
    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals);
    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool on);
    double MinValue = 0, MaxValue = 0; ///< both 0: no range

    /// Run instead of the beep when the value leaves the range on exit.
    std::function<void(TNumEdit&)> OnOutOfRange;
    /// Before the control's own handling of a key (the form's key-down handler); setting the
    /// event ignored consumes the key. Alignment: QLineEdit's (right by default).
    std::function<void(QKeyEvent&)> OnKeyDown;
    /// The beep (QApplication::beep unless replaced).
    std::function<void()> Beep;

    /// What the control shows without the focus.
    QString displayedText() const;
    /// Typing one character through the rules (what a key press with that text does).
    void typeChar(QChar c);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString fixed(double value) const;
    bool allSelected() const;
    void insertAtCaret(const QString& s);
    core::FormatSettings m_settings;
    int m_decimals = 2;
    bool m_showSeparator = true;
    bool m_selectOnRelease = false;
};

} // namespace ui
