#pragma once
// What a number field can hold, checked as it is typed: an editor bound to one takes digits, a
// sign and the decimal separator up to the column's digits and decimals, and nothing else.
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

    /// A "." typed where it is no thousands separator becomes the decimal separator.
    State validate(QString& input, int& pos) const override;
    /// Whether `text` is one such a field holds, or a beginning of one (a lone sign).
    bool takes(const QString& text) const;

    /// What is said of a value a number column cannot take, naming the column by `caption`.
    static QString refusalText(const QString& caption, const core::FormatSettings& settings);

private:
    Limits m_limits;
    QChar m_decimal = u',';
    QChar m_thousands = u'.';
    bool m_takesThousands = false;
};

} // namespace ui
