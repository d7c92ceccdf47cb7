#pragma once
// Fixed-width field text of barcodes, display texts and bank files, and the edit masks of the forms.
#include <QString>

namespace bankslips {

/// What `AjustarCampo` does with a number wider than its field (right-aligned, filled with "0").
enum class Excesso {
    /// Raises core::Error naming the value and the width: a cut our-number names another slip.
    Recusar,
    /// Keeps the last `ATamanho` characters: only where a bank rule takes a number's last digits
    /// on purpose.
    Cortar,
};

/// The value cleaned (upper case one character for one, trimmed, accented letters to their plain
/// letter, any character outside the allowed set to a blank) and made exactly `ATamanho` wide:
/// left-aligned keeps the first characters and fills on the right, right-aligned fills on the left
/// and keeps the last characters. A fill that is not a digit or an ASCII letter becomes a blank.
/// Throws core::Error when a right-aligned, "0"-filled value has more significant characters than
/// the width, unless `AExcesso` is `Excesso::Cortar`; leading zeros may always go.
QString AjustarCampo(const QString& AValor, int ATamanho, bool AAlinharEsquerda, QChar APreenchimento,
                     Excesso AExcesso = Excesso::Recusar);

/// The value formatted by an edit mask of the platform ("!000\.000\.000\-00;0; ": a leading "!"
/// fills the digit places from the right).
QString AplicarMascara(const QString& AMascara, const QString& AValor);

/// The value from its first "-" or digit 1 to 9 on; empty when it has none ("00123" gives "123").
QString RemoverZerosEsquerda(const QString& AValor);

} // namespace bankslips
