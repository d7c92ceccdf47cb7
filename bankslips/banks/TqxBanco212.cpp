// Bank 212 (Banco Original S/A): family A (its name begins with a blank).
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Takes bank 212's digit and free field from the family A helpers and adds only its own printed
// layout. The digit covers agency, Carteira and our-number, and the same helper supplies it inside
// the free field, so the barcode can't differ from CalcularDigitoNossoNumero.
class TqxBanco212 : public ArquivosIndisponiveis<TqxBanco212> {
public:
    static constexpr const char* Codigo = "212";

    QString GetNomeBanco() const { return QStringLiteral(" Banco Original S/A"); }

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
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 5) + u"/" + zeros(ced.CodigoCedente, 8) + aparado(ced.DigitoCodigoCedente);
        // The agency keeps 4 places with its digit right behind: agency 12, digit 3, Carteira 110
        // and number 77 print as 00123/110/0000000077, then a hyphen and dv(t).
        ANossoNumero = zeros(c.CodigoAgencia, 4) + zeros(c.DigitoAgencia, 1) + u"/" + zeros(t.Carteira, 3) + u"/"
            + zeros(t.NossoNumero, 10) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco212() { return classe<TqxBanco212>(); }

} // namespace bankslips::banks
