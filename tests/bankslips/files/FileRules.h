#pragma once
// Rule classes of the collection's tests, with file hooks built on the shared record routines:
// one record per slip of its own small layout, and classes that lack hooks.
#include <QString>
#include <QStringList>

#include "bankslips/core/BankRegistry.h"
#include "bankslips/files/CnabRecord.h"
#include "bankslips/files/TqxCobranca.h"
#include "platform/core/Errors.h"

namespace filerules {

using namespace bankslips;

/// A 400-character return header of bank `code` ("02RETORNO01COBRANCA", bank at 77-79, date at
/// 95-100, file number at 109-113).
inline QString header400(const QString& code, const QString& date = QStringLiteral("150526"),
                         const QString& number = QStringLiteral("00042"))
{
    QString h = QStringLiteral("02RETORNO01COBRANCA").leftJustified(76, u' ') + code;
    h = h.leftJustified(94, u' ') + date;
    h = h.leftJustified(108, u' ') + number;
    return h.leftJustified(400, u' ');
}

/// A detail of the test layout: "1", `SeuNumero` 2-11, a "ddmmyy" date 12-17, cents 18-30.
inline QString detailRecord(const QString& seuNumero, const QString& date, const QString& cents)
{
    return QStringLiteral("1") + seuNumero.leftJustified(10, u' ') + date + cents;
}

// Writes "0TESTE" and one detail per slip; reads the header's date and number and each detail.
class TqxBanco911 : public BankRule {
public:
    bool GerarRemessa(TqxCobranca& ACobranca, QStringList& ARemessa) const
    {
        ARemessa << cnab::RecordWriter(30).L(1, 1, u"0").A(2, 30, QStringLiteral("teste")).text();
        for (int i = 0; i < ACobranca.Titulos().Count(); ++i) {
            const TqxTitulo& t = ACobranca.Titulos().Items(i);
            ARemessa << cnab::RecordWriter(30)
                            .L(1, 1, u"1")
                            .A(2, 11, t.SeuNumero)
                            .D6(12, 17, t.DataVencimento)
                            .V13(18, 30, t.ValorDocumento)
                            .text();
        }
        return true;
    }
    bool LerRetorno(TqxCobranca& ACobranca, const QStringList& ARetorno) const
    {
        const cnab::RecordReader header(ARetorno.front(), 1, ACobranca.NomeArquivo);
        ACobranca.DataArquivo = header.DataD6(95, 100);
        ACobranca.NumeroArquivo = static_cast<qint32>(header.Inteiro(109, 113));
        TqxTitulo working;
        for (int i = 1; i < ARetorno.size(); ++i) {
            if (!ARetorno[i].startsWith(u'1'))
                continue;
            const cnab::RecordReader r(ARetorno[i], i + 1, ACobranca.NomeArquivo);
            working.SeuNumero = r.Aparado(2, 11);
            working.DataCredito = r.DataD6(12, 17);
            working.ValorDocumento = r.Valor(18, 30);
            ACobranca.Titulos().Add(working);
        }
        return true;
    }
};

// Names itself only: no file hook at all.
class TqxBanco913 : public BankRule {
public:
    QString GetNomeBanco() const { return QStringLiteral("Banco sem arquivos"); }
};

// A remittance writer whose text has no Windows-1252 byte; a writer failing half-way.
class TqxBanco916 : public BankRule {
public:
    bool GerarRemessa(TqxCobranca&, QStringList& ARemessa) const
    {
        ARemessa << QStringLiteral("1ΩMEGA");
        return true;
    }
    bool LerRetorno(TqxCobranca&, const QStringList&) const { return true; }
};
class TqxBanco917 : public BankRule {
public:
    bool GerarRemessa(TqxCobranca&, QStringList& ARemessa) const
    {
        ARemessa << QStringLiteral("0HEADER");
        throw core::Error("Titulo não pertence ao banco 917 - Banco de Teste");
    }
};

inline void registerFileRules()
{
    BankRegistry& registry = BankRegistry::instance();
    registry.RegisterClass(
        BankRuleClass::of<TqxBanco911>(QStringLiteral("TqxBanco911"),
                                       {{QStringLiteral("GerarRemessa"), publish<&TqxBanco911::GerarRemessa>()},
                                        {QStringLiteral("LerRetorno"), publish<&TqxBanco911::LerRetorno>()}}));
    registry.RegisterClass(
        BankRuleClass::of<TqxBanco913>(QStringLiteral("TqxBanco913"),
                                       {{QStringLiteral("GetNomeBanco"), publish<&TqxBanco913::GetNomeBanco>()}}));
    // One hook each: the other one is missing.
    registry.RegisterClass(
        BankRuleClass::of<TqxBanco911>(QStringLiteral("TqxBanco914"),
                                       {{QStringLiteral("GerarRemessa"), publish<&TqxBanco911::GerarRemessa>()}}));
    registry.RegisterClass(
        BankRuleClass::of<TqxBanco911>(QStringLiteral("TqxBanco915"),
                                       {{QStringLiteral("LerRetorno"), publish<&TqxBanco911::LerRetorno>()}}));
    registry.RegisterClass(
        BankRuleClass::of<TqxBanco916>(QStringLiteral("TqxBanco916"),
                                       {{QStringLiteral("GerarRemessa"), publish<&TqxBanco916::GerarRemessa>()},
                                        {QStringLiteral("LerRetorno"), publish<&TqxBanco916::LerRetorno>()}}));
    registry.RegisterClass(
        BankRuleClass::of<TqxBanco917>(QStringLiteral("TqxBanco917"),
                                       {{QStringLiteral("GerarRemessa"), publish<&TqxBanco917::GerarRemessa>()}}));
}

} // namespace filerules
