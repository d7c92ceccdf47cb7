// Text work of the lookup dialogs.
#include "forms/PesquisaSql.h"

#include "platform/core/Errors.h"
#include "platform/db/Params.h"
#include "platform/db/SqlStrings.h"

namespace forms {

// Edits lookup SQL as text. Marker comment lines show where the condition and the order stand, so
// either can be replaced without parsing the statement; text without markers is split at its first
// keywords instead. Typed values leave as text to bind to a named parameter, while column names
// are quoted into the SQL.
QStringList operadoresPesquisa()
{
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

QString nomeEntreAspas(const QString& nome)
{
    QString doubled = nome;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

ComparacaoPesquisa comparacaoPesquisa(const QString& operador, const QString& valor, const QString& parametro)
{
    const QString v = valor.trimmed();
    // With parameter P, "Iniciado" and " ab " give "LIKE :P" bound to "ab%".
    const QString p = QLatin1Char(':') + parametro;
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE ") + p, QLatin1Char('%') + v + QLatin1Char('%')};
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE ") + p, v + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE ") + p, QLatin1Char('%') + v};
    // The operator is copied into the SQL, so it must first equal one of these exactly.
    for (const char* relacional : {"=", "<", "<=", ">", ">=", "<>"})
        if (operador == QLatin1String(relacional))
            return {operador + QLatin1Char(' ') + p, v};
    throw core::Error("Operador de pesquisa desconhecido: " + operador.toStdString());
}

QString parametroLivre(const QString& sql, const QString& base)
{
    const QStringList usados = db::parseParamNames(sql);
    QString nome = base;
    // Compared without regard to case; a taken base X becomes X_2, then X_3.
    for (int n = 2; usados.contains(nome, Qt::CaseInsensitive); ++n)
        nome = base + QLatin1Char('_') + QString::number(n);
    return nome;
}

void trocaCondicao(db::SqlStrings& sql, const QString& linha)
{
    int w = sql.lastIndexContaining(QLatin1String(marcadorWhere));
    const int o = sql.lastIndexContaining(QLatin1String(marcadorOrderBy));
    // Without a WHERE marker the condition goes just before the order marker, or at the end.
    if (w < 0)
        w = o < 0 ? sql.Count() : o;
    else if (o > w)
        for (int i = 0; i < o - w; ++i)
            sql.Delete(w);
    sql.Insert(w, QLatin1String(marcadorWhere));
    sql.Insert(w + 1, linha);
}

void trocaOrdem(db::SqlStrings& sql, QString campo)
{
    const int o = sql.lastIndexContaining(QLatin1String(marcadorOrderBy));
    // The marker goes too, since both lines are added again below.
    if (o >= 0)
        while (sql.Count() > o)
            sql.Delete(sql.Count() - 1);
    sql.Add(QLatin1String(marcadorOrderBy));
    sql.Add(QStringLiteral("ORDER BY ") + nomeEntreAspas(campo));
}

QString textoOrdenaGrid(const QString& texto, const QString& campo)
{
    const int where = texto.indexOf(QLatin1String("where"), 0, Qt::CaseInsensitive);
    const int orderBy = texto.indexOf(QLatin1String("order by"), 0, Qt::CaseInsensitive);
    int corte = texto.size();
    if (where >= 0)
        corte = where;
    if (orderBy >= 0 && orderBy < corte)
        corte = orderBy;
    QString novo = texto.left(corte);
    if (where >= 0) {
        const int fim = orderBy > where ? orderBy : texto.size();
        const QString condicao = texto.mid(where + 5, fim - where - 5).trimmed();
        if (!condicao.isEmpty())
            novo += QStringLiteral(" where ") + condicao;
    }
    const QString ordemAtual = orderBy >= 0 ? texto.mid(orderBy + 8).trimmed() : QString();
    const QString coluna = nomeEntreAspas(campo);
    const QString asc = QStringLiteral(" ASC /* ORDER ASC */");
    // Only an ascending order written by this function, with its tag comment, matches; repeated
    // calls for one column therefore alternate ASC, DESC, ASC.
    const QString direcao = texto.contains(QStringLiteral(" order by ") + coluna + asc, Qt::CaseInsensitive)
        ? QStringLiteral(" DESC /* ORDER DESC */")
        : asc;
    if (ordemAtual != coluna)
        novo += QStringLiteral(" order by ") + coluna + direcao;
    return novo;
}

} // namespace forms
