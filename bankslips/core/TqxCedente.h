#pragma once
// The beneficiary of a slip: a person with its codes at the bank.
#include <QString>

#include "bankslips/core/TqxPessoa.h"

namespace bankslips {

class TqxCedente : public TqxPessoa {
public:
    QString CodigoConvenio; ///< agreement number
    QString IdentificacaoEmpresa;
    QString CodigoEmpresaBanco; ///< company code at the bank (bank 653's free field)
    QString CodigoCedente; ///< beneficiary code at the bank
    QString DigitoCodigoCedente;
    QString LinhaDigitavelRecibPagador;
    /// Bank 104: the beneficiary code has 7 positions instead of 6 plus a digit.
    bool Cedente7posicoes = false;

    /// Everything of the person, then the codes; not `IdentificacaoEmpresa` nor
    /// `CodigoEmpresaBanco`.
    void Assign(const TqxCedente& ACedente);
};

} // namespace bankslips
