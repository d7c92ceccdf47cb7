// Bank 021 (BANESTES): two-digit check and the ASBACE key.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

class TqxBanco021 : public ArquivosIndisponiveis<TqxBanco021> {
public:
    static constexpr const char* Codigo = "021";

    QString GetNomeBanco() const { return QStringLiteral("BANESTES"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        const QString nn = zeros(t.NossoNumero, 8);
        const QString d1 = Modulo11Base9(nn);
        return d1 + Modulo11(nn + d1, 10, false);
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        const QString v = zeros(t.NossoNumero, 8) + contaComDigito(c) + u"4" + u"021";
        return v + CalcularChaveAsbace(v);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 4) + u"/" + zeros(ced.CodigoCedente, 11) + u"-" + aparado(ced.DigitoCodigoCedente);
        ANossoNumero = zeros(t.NossoNumero, 8) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 2);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }

private:
    // The account with its digit in eleven places: zeros in front may go, more is refused as
    // typed. Cut to its first eleven, a longer one would name another account in the barcode.
    static QString contaComDigito(const TqxContaBancaria& c)
    {
        try {
            return zeros(aparado(c.NumeroConta) + aparado(c.DigitoConta), 11);
        } catch (const ECampoExcedido& e) {
            throw e.deOrigens({&c.NumeroConta, &c.DigitoConta});
        }
    }
    // Weights 2, 1 from the right, a product above 9 less 9; 10 minus the sum modulo 10, 0 for 10.
    static int Modulo10Asbace(const QString& v)
    {
        int soma = 0;
        for (qsizetype i = v.size() - 1, peso = 2; i >= 0; --i, peso = 3 - peso) {
            const int p = digits::valueOf(v[i]) * static_cast<int>(peso);
            soma += p > 9 ? p - 9 : p;
        }
        return soma % 10 == 0 ? 0 : 10 - soma % 10;
    }
    // The second digit over V and k1; a remainder of 1 moves k1 on (once at most: k1 weighs 2).
    static int Modulo11Asbace(const QString& v, int& k1)
    {
        for (;;) {
            const int r = digits::resto11(QString(v + QChar(u'0' + k1)), 7);
            if (r != 1)
                return r > 1 ? 11 - r : 0;
            k1 = (k1 + 1) % 10;
        }
    }
    static QString CalcularChaveAsbace(const QString& v)
    {
        int k1 = Modulo10Asbace(v);
        const int k2 = Modulo11Asbace(v, k1);
        return QString(QChar(u'0' + k1)) + QChar(u'0' + k2);
    }
};

} // namespace

BankRuleClass classeTqxBanco021() { return classe<TqxBanco021>(); }

} // namespace bankslips::banks
