#pragma once
// The bank of an account: its code, the code's check digit and the display name of its rule class.
#include <QString>

namespace bankslips {

class TqxBanco {
public:
    /// The three-digit bank code, empty when none.
    const QString& Codigo() const { return m_Codigo; }
    /// Made 3 wide (right-aligned, "0" in front); "000" leaves the code empty. A value with more
    /// than three significant characters raises core::Error and keeps the code.
    void setCodigo(const QString& AValue);
    /// The code's check digit (modulo 11, weights 2 to 9); empty when the code is empty.
    QString Digito() const;
    /// The display name from the bank's rule class. Throws the dispatch messages when the bank
    /// has no rule class or the class no name hook.
    QString Nome() const;

    /// The source's code, through the setter.
    void Assign(const TqxBanco& ABanco);

private:
    QString m_Codigo;
};

} // namespace bankslips
