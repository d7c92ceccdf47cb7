// Bank 643 (Banco Pine S/A): family A.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Leaves both the check digit and the free field to the family A helpers, so a change to either
// calculation belongs there and reaches the other banks that call them. What stays here is the
// slip's layout, which puts the agency in front of portfolio and our-number.
class TqxBanco643 : public ArquivosIndisponiveis<TqxBanco643> {
public:
    static constexpr const char* Codigo = "643";

    QString GetNomeBanco() const { return QStringLiteral("Banco Pine S/A"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return digitoFamiliaA(t);
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return campoLivreFamiliaA(t);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"/" + zeros(ced.CodigoCedente, 7);
        // The digit follows the number with no dash: agency 1, portfolio 121, our-number 55 and
        // digit 7 print as 0001/121/00000000557.
        ANossoNumero =
            zeros(c.CodigoAgencia, 4) + u"/" + zeros(t.Carteira, 3) + u"/" + zeros(t.NossoNumero, 10) + dv(t);
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = c.UsoBanco;
    }
};

} // namespace

BankRuleClass classeTqxBanco643() { return classe<TqxBanco643>(); }

} // namespace bankslips::banks
