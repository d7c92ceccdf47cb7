// The address of a person of a slip.
#include "bankslips/core/TqxEndereco.h"

namespace bankslips {

void TqxEndereco::Assign(const TqxEndereco& AEndereco)
{
    Rua = AEndereco.Rua;
    Numero = AEndereco.Numero;
    Complemento = AEndereco.Complemento;
    Bairro = AEndereco.Bairro;
    Cidade = AEndereco.Cidade;
    Estado = AEndereco.Estado;
    CEP = AEndereco.CEP;
    EMail = AEndereco.EMail;
}

} // namespace bankslips
