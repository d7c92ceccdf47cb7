// Bank 246 (ABC do Brasil): family A.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Serves bank 246 with the digit and free field of family A; only the printed texts are put
// together here. They use the same agency, Carteira and our-number that the digit is taken from,
// so their widths of 4, 3 and 10 must stay in step with digitoFamiliaA.
class TqxBanco246 : public ArquivosIndisponiveis<TqxBanco246> {
public:
    static constexpr const char* Codigo = "246";

    QString GetNomeBanco() const { return QStringLiteral("ABC do Brasil"); }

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
        // Here the agency is filled to 5 places without its digit, while the our-number below uses
        // 4 places plus the digit: agency 12 with digit 3 gives 00012 here and 00123 there.
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 5) + u"/" + zeros(ced.CodigoCedente, 8) + aparado(ced.DigitoCodigoCedente);
        ANossoNumero = zeros(c.CodigoAgencia, 4) + zeros(c.DigitoAgencia, 1) + u"/" + zeros(t.Carteira, 3) + u"/"
            + zeros(t.NossoNumero, 10) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco246() { return classe<TqxBanco246>(); }

} // namespace bankslips::banks
