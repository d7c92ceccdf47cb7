#pragma once
// Fixed-width field text of barcodes, display texts and bank files, and the edit masks of the forms.
#include <algorithm>

#include <QString>
#include <QStringView>

#include "bankslips/core/ECampoExcedido.h"

namespace bankslips {

/// What `AjustarCampo` does with a number wider than its field (right-aligned, filled with "0").
enum class Excesso {
    /// Raises core::Error naming the value and the width: a cut our-number names another slip.
    Recusar,
    /// Keeps the last `ATamanho` characters: only where a bank rule takes a number's last digits
    /// on purpose.
    Cortar,
};

/// The value as every field takes it: without the blanks (the no-break space and the other
/// Unicode spaces among them) and the control characters before and after it.
QString ApararCampo(const QString& AValor);
/// The same, as a view into the value (nothing copied, nothing written).
QStringView ApararCampo(QStringView AValor);

/// The value cleaned (upper case one character for one, trimmed as `ApararCampo` trims, accented
/// letters to their plain letter, any character outside the allowed set to a blank) and made
/// exactly `ATamanho` wide: left-aligned keeps the first characters and fills on the right,
/// right-aligned fills on the left and keeps the last characters. A fill that is not a digit or an
/// ASCII letter becomes a blank.
/// A field filled with "0" holds a number: a digit of another script in it (Arabic-Indic,
/// full-width) raises the conversion error of that character (EValorNaoInteiro) instead of
/// becoming a blank. Throws ECampoExcedido, with the value as given less its blanks around, when
/// a right-aligned, "0"-filled value has more significant characters than the width, unless
/// `AExcesso` is `Excesso::Cortar`; leading zeros may always go.
QString AjustarCampo(const QString& AValor, int ATamanho, bool AAlinharEsquerda, QChar APreenchimento,
                     Excesso AExcesso = Excesso::Recusar);

namespace detail {
// AjustarCampo written into `out`, which has room for `ATamanho` characters; `origem` is the
// text the value was given as, for the refusal.
void ajustarCampoEm(QStringView AValor, qsizetype ATamanho, bool AAlinharEsquerda, QChar APreenchimento,
                    Excesso AExcesso, char16_t* out, const void* origem);
[[noreturn]] void fieldBufferFull();
} // namespace detail

/// A fixed-width text of at most N characters built on the stack: a bank rule puts its fields
/// together here and makes one QString at the end, instead of one string per field and per "+".
/// Going past N throws std::length_error.
template <int N> class FieldBuffer {
public:
    /// `AjustarCampo` of the value, appended; throws as `AjustarCampo` does.
    FieldBuffer& appendField(const QString& AValor, int ATamanho, bool AAlinharEsquerda, QChar APreenchimento,
                             Excesso AExcesso = Excesso::Recusar)
    {
        const int width = ATamanho > 0 ? ATamanho : 0;
        reserve(width);
        char16_t* out = m_chars + m_size;
        // The usual number field: digits only and exactly as wide, so it stays as it is.
        bool copied = false;
        if (AValor.size() == width) {
            const char16_t* in = reinterpret_cast<const char16_t*>(AValor.constData());
            int i = 0;
            for (; i < width && in[i] >= u'0' && in[i] <= u'9'; ++i)
                out[i] = in[i];
            copied = i == width;
        }
        if (!copied)
            detail::ajustarCampoEm(AValor, width, AAlinharEsquerda, APreenchimento, AExcesso, out, &AValor);
        m_size += width;
        return *this;
    }
    /// The text appended as it is.
    FieldBuffer& append(QStringView text)
    {
        reserve(text.size());
        // A loop: these are a few characters, too few for a call to memmove.
        const char16_t* from = text.utf16();
        for (qsizetype i = 0; i < text.size(); ++i)
            m_chars[m_size + i] = from[i];
        m_size += static_cast<int>(text.size());
        return *this;
    }

    int size() const { return m_size; }
    QStringView view() const { return QStringView(m_chars, m_size); }
    /// `count` characters from `from` (both within the text).
    QStringView mid(int from, int count) const { return view().mid(from, count); }
    QString toString() const { return view().toString(); }

private:
    void reserve(qsizetype more)
    {
        if (more > N - m_size)
            detail::fieldBufferFull();
    }
    char16_t m_chars[N];
    int m_size = 0;
};

/// The value formatted by an edit mask of the platform ("!000\.000\.000\-00;0; ": a leading "!"
/// fills the digit places from the right).
QString AplicarMascara(const QString& AMascara, const QString& AValor);

/// The value from its first "-" or digit 1 to 9 on; empty when it has none ("00123" gives "123").
QString RemoverZerosEsquerda(const QString& AValor);

} // namespace bankslips
