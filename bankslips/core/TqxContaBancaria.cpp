// A bank account of a person of a slip.
#include "bankslips/core/TqxContaBancaria.h"

namespace bankslips {

TqxContaBancaria::TqxContaBancaria() = default;

TqxContaBancaria::~TqxContaBancaria() = default;

void TqxContaBancaria::Assign(const TqxContaBancaria& AContaBancaria)
{
    // Goes through the bank's setter, which normalises the code again.
    m_Banco.Assign(AContaBancaria.Banco());
    CodigoAgencia = AContaBancaria.CodigoAgencia;
    DigitoAgencia = AContaBancaria.DigitoAgencia;
    PostoAgencia = AContaBancaria.PostoAgencia;
    NumeroConta = AContaBancaria.NumeroConta;
    DigitoConta = AContaBancaria.DigitoConta;
    NomeCliente = AContaBancaria.NomeCliente;
    TipoConta = AContaBancaria.TipoConta;
    UsoBanco = AContaBancaria.UsoBanco;
    TipoContrato = AContaBancaria.TipoContrato;
    NumeroContrato = AContaBancaria.NumeroContrato;
    // Fields missing from this list keep the target's earlier values, so assigning onto an account
    // already in use does not reset it to the source's state.
    DigitoContrato = AContaBancaria.DigitoContrato;
}

} // namespace bankslips
