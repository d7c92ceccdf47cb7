// The bank of an account.
#include "bankslips/core/TqxBanco.h"

#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/CheckDigits.h"
#include "bankslips/core/FieldText.h"

namespace bankslips {

void TqxBanco::setCodigo(const QString& AValue)
{
    // Refusal throws here, before the member is touched. "1" gives "001" and "0341" gives "341",
    // since a leading zero may go, while "1234" is refused.
    const QString code = AjustarCampo(AValue, 3, false, u'0');
    m_Codigo = code == u"000" ? QString() : code;
}

QString TqxBanco::Digito() const { return m_Codigo.isEmpty() ? QString() : Modulo11(m_Codigo, 9, false); }

QString TqxBanco::Nome() const
{
    static constexpr DispatchMessages messages{"O banco %s não está disponível",
                                               "O nome do banco %s não está disponível"};
    // An empty code is dispatched too, with no early return as in `Digito`.
    return Dispatch<GetNomeBancoHook>(m_Codigo, u"GetNomeBanco", messages);
}

// A stored code passes the setter unchanged; an empty one becomes "000" and then empty again.
void TqxBanco::Assign(const TqxBanco& ABanco) { setCodigo(ABanco.Codigo()); }

} // namespace bankslips
