// Bank 341 (Banco Itaú S.A.): DAC over agency, account, portfolio and our-number; CNAB400 files in Itaú's layout.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

class TqxBanco341 : public ArquivosCnab400Itau<TqxBanco341> {
public:
    static constexpr const char* Codigo = "341";

    QString GetNomeBanco() const { return QStringLiteral("Banco Itaú S.A."); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        return Modulo10(zeros(c.CodigoAgencia, 4) + zeros(c.NumeroConta, 5) + zeros(t.Carteira, 3)
                        + zeros(t.NossoNumero, 8));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        const QString agenciaConta = zeros(c.CodigoAgencia, 4) + zeros(c.NumeroConta, 5);
        return zeros(t.Carteira, 3) + zeros(t.NossoNumero, 8) + CalcularDigitoNossoNumero(t) + agenciaConta
            + Modulo10(agenciaConta) + u"000";
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 4) + u"/" + zeros(ced.CodigoCedente, 5) + u"-" + ced.DigitoCodigoCedente;
        ANossoNumero = zeros(t.Carteira, 3) + u"/" + zeros(t.NossoNumero, 8) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco341() { return classe<TqxBanco341>(); }

} // namespace bankslips::banks
