// The beneficiary of a slip.
#include "bankslips/core/TqxCedente.h"

namespace bankslips {

void TqxCedente::Assign(const TqxCedente& ACedente)
{
    // Qualified on purpose: a plain `Assign(ACedente)` would pick this same method and recurse
    // without end.
    TqxPessoa::Assign(ACedente);
    CodigoConvenio = ACedente.CodigoConvenio;
    CodigoCedente = ACedente.CodigoCedente;
    DigitoCodigoCedente = ACedente.DigitoCodigoCedente;
    LinhaDigitavelRecibPagador = ACedente.LinhaDigitavelRecibPagador;
    Cedente7posicoes = ACedente.Cedente7posicoes;
}

} // namespace bankslips
