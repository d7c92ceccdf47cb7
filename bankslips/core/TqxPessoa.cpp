// A payer or guarantor of a slip.
#include "bankslips/core/TqxPessoa.h"

namespace bankslips {

TqxPessoa::TqxPessoa()
{
    // `emplace` in the body sets the creation order; plain members would be built in declaration
    // order, account first.
    m_Endereco.emplace();
    m_ContaBancaria.emplace();
}

TqxPessoa::~TqxPessoa()
{
    m_Endereco.reset();
    m_ContaBancaria.reset();
}

void TqxPessoa::Assign(const TqxPessoa& APessoa)
{
    TipoInscricao = APessoa.TipoInscricao;
    NumeroCPFCGC = APessoa.NumeroCPFCGC;
    Nome = APessoa.Nome;
    EnderecoCedente = APessoa.EnderecoCedente;
    RazaoSocial = APessoa.RazaoSocial;
    m_Endereco->Assign(APessoa.Endereco());
    // The account's copy assignment is deleted, so its own `Assign` does the copying.
    m_ContaBancaria->Assign(APessoa.ContaBancaria());
}

} // namespace bankslips
