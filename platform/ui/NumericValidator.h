#pragma once
// What a number field can hold, checked as it is typed: an editor bound to one takes digits, a
// sign and the decimal separator up to the column's digits and decimals, and nothing else. An
// amount, typed with thousands separators, is read whole by the one reading every amount editor
// shares (readAmount).
#include <optional>

#include <QString>
#include <QValidator>

#include "platform/core/FormatSettings.h"

namespace db {
class Field;
}

namespace ui {

class NumericValidator : public QValidator {
    Q_OBJECT
public:
    /// The limits of a field's column.
    struct Limits {
        int integerDigits = 0; ///< digits before the separator; 0: any count
        int decimals = 0; ///< digits after it; 0 takes no separator, -1 any count
        bool negative = true;
    };

    explicit NumericValidator(QObject* parent = nullptr);

    /// The limits of `field`: its declared NUMBER(p, s), else what its kind holds. Empty (no
    /// number field) when `field` is not a number.
    static std::optional<Limits> limitsOf(const db::Field& field);

    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }
    /// Separators of the field's dataset; `thousands`: the editor shows thousands separators, so
    /// they are taken back as typed.
    void setSeparators(const core::FormatSettings& settings, bool thousands);

    /// A "." typed where it is no thousands separator becomes the decimal separator. With
    /// thousands separators, what an amount may become is kept: a digit the column cannot hold
    /// is dropped only where the text holds the decimal separator and would not fit the column
    /// with the separators the other way round either ("1.234,567", "35,0012"; "35,001" may be
    /// the beginning of "35,001.00", "1.2345" of 1.2345). What is kept counts as acceptable,
    /// so that it is handed over and read whole, or refused, where it is written.
    State validate(QString& input, int& pos) const override;
    /// Whether `text` is one such a field holds, or a beginning of one (a lone sign).
    bool takes(const QString& text) const;

    /// `text` read as a number typed into an editor (core::readTypedNumber), empty when it does
    /// not read whole or holds more than `limits` (none: not checked, as for a plain number
    /// editor, which checks them as they are typed): what the dialogs' number editors and the
    /// grids' number cells write.
    static std::optional<double> readAmount(const QString& text, const core::FormatSettings& settings,
                                            const std::optional<Limits>& limits);

    /// What is said of a value a number column cannot take, naming the column by `caption`.
    static QString refusalText(const QString& caption, const core::FormatSettings& settings);

private:
    State validateAmount(const QString& input) const;

    Limits m_limits;
    QChar m_decimal = u',';
    QChar m_thousands = u'.';
    bool m_takesThousands = false;
    core::FormatSettings m_settings;
};

} // namespace ui
