// Bank 224 (BANCO FIBRA): family A; it writes no remittance and refuses a return.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Serves bank 224 through the shared family A digit and free field, leaving only the printed form
// here. A change to those helpers therefore changes this bank's barcodes together with those of
// the other classes that call them.
class TqxBanco224 : public ArquivosSemEfeito<TqxBanco224> {
public:
    static constexpr const char* Codigo = "224";

    QString GetNomeBanco() const { return QStringLiteral("BANCO FIBRA"); }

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
        // The beneficiary code takes 9 places and its digit follows with no hyphen: agency 12,
        // code 345 and digit 6 print as 0012/0000003456.
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 4) + u"/" + zeros(ced.CodigoCedente, 9) + aparado(ced.DigitoCodigoCedente);
        // Unlike banks 212 and 246, the agency's digit is left out of this text.
        ANossoNumero =
            zeros(c.CodigoAgencia, 4) + u"/" + zeros(t.Carteira, 3) + u"/" + zeros(t.NossoNumero, 10) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = c.UsoBanco;
    }
};

} // namespace

BankRuleClass classeTqxBanco224() { return classe<TqxBanco224>(); }

} // namespace bankslips::banks
