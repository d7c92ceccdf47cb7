#pragma once
// The CNAB400 remittance and return of Itaú's layout, which banks 341 and 653 share: one writer
// and one reader, told apart only by the bank code and display name their checks and messages use.
#include <QString>
#include <QStringList>

#include "bankslips/files/TqxCobranca.h"

namespace bankslips {

class Cnab400ItauLayout {
public:
    /// `codigo` the three-digit bank code the slips and the return must carry; `nome` the bank's
    /// display name for the messages.
    Cnab400ItauLayout(QString codigo, QString nome);

    /// Clears `ARemessa` and appends the header, one detail per slip of `ACobranca` in list order
    /// and the trailer, each 400 characters; True. Throws core::Error on a slip of another bank
    /// or an occurrence the layout cannot send, leaving the records built so far in `ARemessa`.
    bool GerarRemessa(const TqxCobranca& ACobranca, QStringList& ARemessa) const;
    /// Checks the header of `ARetorno`, sets `DataArquivo` and `NumeroArquivo` of `ACobranca` and
    /// replaces its `Titulos` with one slip per detail record (the trailer, the last record, is
    /// only checked); True. Throws core::Error on an empty return, a header of another layout or
    /// bank, a record shorter than 400 characters (wherever it stands, the trailer too), a line
    /// before the trailer that is no detail or optional record (empty, of blanks, of no type, a
    /// header or trailer), a last record that is no trailer or whose sequence number does not
    /// count the records, and a record that cannot be read (an amount, a date or the our-number
    /// that is not a number).
    bool LerRetorno(TqxCobranca& ACobranca, const QStringList& ARetorno) const;

private:
    QString m_codigo;
    QString m_nome;
};

} // namespace bankslips
