// Bank 104 (Caixa Econ. Federal): the free field's own check digit; its files until the CNAB writers land raise as not available.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

class TqxBanco104 : public ArquivosIndisponiveis<TqxBanco104> {
public:
    static constexpr const char* Codigo = "104";

    QString GetNomeBanco() const { return QStringLiteral("Caixa Econ. Federal"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo11Base9(zeros(t.NossoNumero, 17));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        const QString n = zeros(t.NossoNumero, 17);
        const QString k = ced.Cedente7posicoes ? zeros(ced.CodigoCedente, 7)
                                               : zeros(ced.CodigoCedente, 6) + zeros(ced.DigitoCodigoCedente, 1);
        const QString campo = k + n.mid(2, 3) + n[0] + n.mid(5, 3) + n[1] + n.mid(8, 9);
        return campo + Modulo11Base9(campo);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"/"
            + zeros(ced.CodigoCedente, ced.Cedente7posicoes ? 7 : 6) + u"-" + ced.DigitoCodigoCedente;
        ANossoNumero = zeros(t.NossoNumero, 17) + u"-" + dv(t);
        ACarteira = esquerda(t.Carteira, 2);
        AUsoBanco = aparado(c.UsoBanco);
        AEspecieDocumento = especie(t.EspecieDocumento);
    }

private:
    static QString especie(TEspecieDocumento e)
    {
        switch (e) {
        case edApoliceSeguro: return QStringLiteral("AP");
        case edCheque: return QStringLiteral("CH");
        case edDuplicataMercantil: return QStringLiteral("DM");
        case edDuplicataMercantialIndicacao: return QStringLiteral("DMI");
        case edDuplicataRural: return QStringLiteral("DR");
        case edDuplicataServico: return QStringLiteral("DS");
        case edDuplicataServicoIndicacao: return QStringLiteral("DSI");
        case edFatura: return QStringLiteral("FAT");
        case edLetraCambio: return QStringLiteral("LC");
        case edMensalidadeEscolar: return QStringLiteral("ME");
        case edNotaCreditoComercial: return QStringLiteral("NCC");
        case edNotaCreditoExportacao: return QStringLiteral("NCE");
        case edNotaCreditoIndustrial: return QStringLiteral("NCI");
        case edNotaCreditoRural: return QStringLiteral("NCR");
        case edNotaDebito: return QStringLiteral("ND");
        case edNotaPromissoria: return QStringLiteral("NP");
        case edNotaPromissoriaRural: return QStringLiteral("NPR");
        case edNotaSeguro: return QStringLiteral("NS");
        case edParcelaConsorcio: return QStringLiteral("PC");
        case edRecibo: return QStringLiteral("RC");
        case edTriplicataMercantil: return QStringLiteral("TM");
        case edTriplicataServico: return QStringLiteral("TS");
        default: return QString();
        }
    }
};

} // namespace

BankRuleClass classeTqxBanco104() { return classe<TqxBanco104>(); }

} // namespace bankslips::banks
