#pragma once
// The address of a person of a slip.
#include <QString>

namespace bankslips {

/// A text that keeps at most N characters: assigning a longer value keeps the first N.
template <int N> class ShortString {
public:
    ShortString() = default;
    ShortString(const QString& v) : m_value(v.left(N)) {}
    ShortString& operator=(const QString& v)
    {
        m_value = v.left(N);
        return *this;
    }
    operator const QString&() const { return m_value; }
    const QString& toString() const { return m_value; }
    bool operator==(const ShortString&) const = default;

private:
    QString m_value;
};

using TEstado = ShortString<2>;
using TCEP = ShortString<8>;

class TqxEndereco {
public:
    QString Rua;
    QString Numero;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    TEstado Estado;
    TCEP CEP; ///< digits without separator
    QString EMail;

    /// All eight properties.
    void Assign(const TqxEndereco& AEndereco);
};

} // namespace bankslips
