#pragma once
// Edit masks in the original platform's syntax, e.g. "!\(99\)9999-9999;0;_".
#include <vector>

#include <QString>

namespace core {

/// An edit mask: "mask[;save literals[;blank]]". Mask characters: "0" digit required, "9" digit
/// optional, "#" digit or sign optional, "L"/"l" letter required/optional, "A"/"a" letter or digit
/// required/optional, "C"/"c" any character required/optional, "\" makes the next character
/// literal, ">" upper case, "<" lower case, "<>" neither; ":" and "/" are literals. With ";0" the
/// stored value holds only the characters typed, and "!" then aligns a short value to the right.
class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString& mask);

    bool isEmpty() const { return m_slots.empty(); }
    const QString& text() const { return m_text; }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }

    /// Shows a stored value through the mask (the original FormatMaskText): with literals not
    /// saved, the stored characters fill the input positions in order; unfilled positions are
    /// blanks. "12345678901" through "000.000.000\-00;0;_" gives "123.456.789-01"; with a leading
    /// "!" the unfilled positions are the first ones ("123" through "!000\-00;0; " gives "  1-23").
    QString format(const QString& stored) const;
    /// The value to store from an edited text: without literals (and blanks) when they are not
    /// saved; the edited text with blanks as spaces otherwise. Case rules are applied.
    QString strip(const QString& edited) const;
    /// True when every required position of the edited text holds an acceptable character.
    bool isComplete(const QString& edited) const;
    /// The same mask in Qt's QLineEdit::inputMask syntax (for the data-aware editors).
    QString toQtInputMask() const;

private:
    enum class Kind { Literal, Digit, DigitOrSign, Letter, AlphaNum, Any };
    enum class Case { Keep, Upper, Lower };
    struct Slot {
        Kind kind;
        bool required;
        QChar literal;
        Case letterCase;
    };
    bool accepts(const Slot& s, QChar c) const;

    QString m_text;
    std::vector<Slot> m_slots;
    bool m_saveLiterals = true;
    bool m_rightAligned = false;
    QChar m_blank = u'_';
};

} // namespace core
