/*
 * Judges whether a nature code may be used in a grid, words the refusal, and matches tax names
 * against a tax description. The functions keep no state; itensTributo builds a list of the kind
 * impostoDosItens compares.
 */
#include "reinf/apportionment/NaturezaRendimento.h"

namespace reinf {

ResultadoNatureza avaliaNatureza(Declarante grade, std::int64_t codigo, bool existe, int vinculos,
                                 const QString& declarante)
{
    if (!existe)
        return ResultadoNatureza::Inexistente;
    // naturezaLivre passes without any link; other codes need at least one.
    if (vinculos == 0 && codigo != naturezaLivre)
        return ResultadoNatureza::NaoPermitida;
    if (grade == Declarante::PF) {
        if (declarante == QLatin1String("PJ") && codigo != naturezaLivre)
            return ResultadoNatureza::NaoPermitida;
    } else if (declarante == QLatin1String("PF")) {
        // naturezaLivre gets no exception here, unlike in the PF grid above.
        return ResultadoNatureza::NaoPermitida;
    }
    return ResultadoNatureza::Aceita;
}

QString mensagemNatureza(ResultadoNatureza resultado, const QString& codigo, const QString& impostoDescricao)
{
    switch (resultado) {
    case ResultadoNatureza::Inexistente:
        return QString::fromUtf8("Código Natureza Rendimento ") + codigo
            + QString::fromUtf8(" inválido ou não cadastrado.");
    case ResultadoNatureza::NaoPermitida:
        return QString::fromUtf8("Natureza não permitida para o Imposto ") + impostoDescricao + QLatin1Char('!');
    case ResultadoNatureza::Aceita: break;
    }
    return {};
}

QStringList itensTributo(const QString& tributo, const QString& tipo)
{
    QStringList itens;
    // Short names are replaced before the filter, so tipo must match the replaced name: "IR,
    // Agreg, PP" with tipo "PIS" gives only "PIS/PASEP".
    for (const QString& parte : tributo.split(QLatin1Char(','))) {
        QString item = parte.trimmed();
        if (item == QLatin1String("Agreg"))
            item = QStringLiteral("IVA");
        else if (item == QLatin1String("PP"))
            item = QStringLiteral("PIS/PASEP");
        if (!item.isEmpty() && item.contains(tipo))
            itens << item;
    }
    return itens;
}

// The prefix test ignores case. An empty list matches nothing, while an empty item would match any
// description; itensTributo drops blank ones.
bool impostoDosItens(const QString& descricaoImposto, const QStringList& itens)
{
    const QString descricao = descricaoImposto.toUpper();
    for (const QString& item : itens)
        if (descricao.startsWith(item.toUpper()))
            return true;
    return false;
}

} // namespace reinf
