// Text work of the criteria filter.
#include "forms/FiltroSql.h"

#include "forms/PesquisaSql.h"
#include "platform/core/Format.h"
#include "platform/db/Dataset.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/NumericValidator.h"

namespace forms {

namespace {

// Turns the user's filter criteria into the lines of a WHERE clause and the values to bind to it.
// montaCondicao passes each criterion to one Montagem, which checks connector, column and
// operator, writes a line of SQL and replaces each value with a numbered placeholder, collecting
// the values in m_valores. A criterion it cannot read throws, so no partial condition comes out.
// prefixoLivre picks a placeholder prefix that clashes with no name already used, and ligaValores
// finally sets the values on the query by those names.
struct Operador {
    const char* nome;
    const char* sql;
};
// The list shows them sorted, as here.
const Operador operadores[] = {
    {"CONTENDO", "LIKE"},   {"DENTRO", "IN"}, {"DIFERENTE", "<>"},   {"ENTRE", "BETWEEN"},
    {"FINALIZADO", "LIKE"}, {"IGUAL", "="},   {"INICIADO", "LIKE"},  {"MAIOR", ">"},
    {"MAIOR IGUAL", ">="},  {"MENOR", "<"},   {"MENOR IGUAL", "<="}, {"NULO", "IS NULL"},
};

const Operador* operador(const QString& nome)
{
    // The match is exact, case included: "igual" finds nothing, and linha refuses the criterion.
    for (const Operador& o : operadores)
        if (nome == QLatin1String(o.nome))
            return &o;
    return nullptr;
}

// The three operators whose value carries a % wildcard. valor needs to know, because "12%" on a
// numeric column is a pattern and not a number.
bool ehPadrao(const QString& op)
{
    return op == QLatin1String("INICIADO") || op == QLatin1String("FINALIZADO") || op == QLatin1String("CONTENDO");
}

// Builds one condition. Its value list grows across all the criteria, so a single object must
// serve the whole condition for the placeholder names to stay distinct.
class Montagem {
public:
    Montagem(db::Dataset& lista, QString prefixo) : m_lista(lista), m_prefixo(std::move(prefixo)) {}

    // The placeholder of one value of `campo`, bound by the column's kind.
    QString valor(const db::Field& campo, const QString& texto, bool padrao)
    {
        ValorFiltro v;
        // Numbered from the values already collected: with the prefix FILTRO and two values
        // stored, the next is FILTRO3.
        v.parametro = m_prefixo + QString::number(static_cast<int>(m_valores.size()) + 1);
        const db::FieldType tipo = campo.DataType();
        if (tipo == db::FieldType::String || tipo == db::FieldType::Memo) {
            v.tipo = db::FieldType::String;
            v.valor = texto;
        } else if (db::isDateTimeType(tipo)) {
            const auto data = core::TryStrToDateStrict(texto, m_lista.formatSettings());
            if (!data)
                throw DataInvalida(QStringLiteral("Data Inválida para o campo '%1'!\n\rFormato válido : DD/MM/AAAA")
                                       .arg(campo.DisplayLabel())
                                       .toStdString());
            v.tipo = db::FieldType::Date;
            v.valor = *data;
        } else if (db::isNumericType(tipo) && !padrao && !texto.isEmpty()) {
            // Read as the Oracle session reads it: decimal comma, no thousands separator.
            const auto numero = core::TryStrToFloat(texto, m_lista.formatSettings());
            // An empty text never gets here, nor does a LIKE pattern; both go on to the last
            // branch as typed.
            if (!numero)
                throw NumeroInvalido(
                    ui::NumericValidator::refusalText(campo.DisplayLabel(), m_lista.formatSettings()).toStdString());
            v.tipo = db::FieldType::Float;
            v.valor = *numero;
        } else {
            // Takes patterns and empty texts of numeric columns, and columns of the remaining
            // kinds. ligaValores hands such a value over without converting it.
            v.tipo = db::FieldType::Unknown;
            v.valor = texto;
        }
        // Stored only once it has been accepted, and in the order the placeholders appear in the
        // SQL.
        m_valores.push_back(v);
        return QLatin1Char(':') + v.parametro;
    }

    QString linha(const Criterio& c, bool primeira)
    {
        QString conector;
        // The first criterion follows WHERE directly, so whatever its connector holds is ignored.
        if (!primeira) {
            const QString e = c.conector.trimmed();
            if (e == QLatin1String("E"))
                conector = QStringLiteral("AND");
            else if (e == QLatin1String("OU"))
                conector = QStringLiteral("OR");
            else
                throw CriterioInvalido("conector desconhecido: " + e.toStdString());
        }
        // Only a column of the list goes into the statement, quoted as one name.
        db::Field* campo = m_lista.FindField(c.campo.trimmed());
        if (!campo)
            throw CriterioInvalido("campo desconhecido: " + c.campo.toStdString());
        const QString op = c.operador.trimmed();
        const Operador* o = operador(op);
        if (!o)
            throw CriterioInvalido("operador desconhecido: " + op.toStdString());
        QString texto = conector + QStringLiteral("  ") + nomeEntreAspas(campo->FieldName()) + QLatin1Char(' ')
            + QLatin1String(o->sql);
        const QString v1 = c.valor1.trimmed();
        // IS NULL takes no operand: the typed values are ignored and no placeholder is used up.
        if (op == QLatin1String("NULO"))
            return texto;
        if (op == QLatin1String("ENTRE")) {
            // Each bound gets its own statement because the order of calls inside one + expression
            // is not fixed. This way the lower bound is always numbered first: BETWEEN :FILTRO1
            // AND :FILTRO2.
            const QString inferior = valor(*campo, v1, false);
            const QString superior = valor(*campo, c.valor2.trimmed(), false);
            return texto + QLatin1Char(' ') + inferior + QStringLiteral(" AND ") + superior;
        }
        if (op == QLatin1String("DENTRO")) {
            QStringList membros;
            // A comma always separates members: "1, 2,3" gives (:FILTRO1, :FILTRO2, :FILTRO3), and
            // "1,5" is the two values 1 and 5. An empty text still splits into one empty member,
            // so the parentheses are never empty.
            for (const QString& elemento : v1.split(QLatin1Char(',')))
                membros << valor(*campo, elemento.trimmed(), false);
            return texto + QStringLiteral(" (") + membros.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // For AB the pattern is AB% with INICIADO, %AB with FINALIZADO and %AB% with CONTENDO. The
        // comparison operators keep the text as it is.
        QString padrao = v1;
        if (op == QLatin1String("INICIADO"))
            padrao = v1 + QLatin1Char('%');
        else if (op == QLatin1String("FINALIZADO"))
            padrao = QLatin1Char('%') + v1;
        else if (op == QLatin1String("CONTENDO"))
            padrao = QLatin1Char('%') + v1 + QLatin1Char('%');
        return texto + QLatin1Char(' ') + valor(*campo, padrao, ehPadrao(op));
    }

    std::vector<ValorFiltro> m_valores;

private:
    db::Dataset& m_lista;
    QString m_prefixo;
};

} // namespace

void defineTabelaCriterios(db::MemDataset& tabela, db::UpdateSQL& atualizacao)
{
    // Two characters hold both connectors linha accepts, E and OU.
    tabela.addFieldDef(QStringLiteral("CONECTOR"), db::FieldType::String, 2);
    tabela.addFieldDef(QStringLiteral("CAMPO"), db::FieldType::String, 30);
    // Must fit the longest operator name, MAIOR IGUAL or MENOR IGUAL, 11 characters: a shortened
    // name would no longer match in operador.
    tabela.addFieldDef(QStringLiteral("OPERADOR"), db::FieldType::String, 15);
    tabela.addFieldDef(QStringLiteral("VALOR1"), db::FieldType::String, 40);
    tabela.addFieldDef(QStringLiteral("VALOR2"), db::FieldType::String, 40);
    // The three statements are only SQL comments, so they write to no table; the criteria exist
    // just in this dataset.
    atualizacao.InsertSQL().Add(QStringLiteral("/* inserido para permitir inserir */"));
    atualizacao.ModifySQL().Add(QStringLiteral("/* inserido para permitir alterar */"));
    atualizacao.DeleteSQL().Add(QStringLiteral("/* inserido para permitir excluir */"));
    tabela.setCachedUpdates(true);
    tabela.setUpdateObject(&atualizacao);
}

QStringList operadoresFiltro()
{
    // Taken from the same table operador searches, so each name offered here is one linha accepts.
    QStringList nomes;
    for (const Operador& o : operadores)
        nomes << QLatin1String(o.nome);
    return nomes;
}

CondicaoFiltro montaCondicao(const std::vector<Criterio>& criterios, db::Dataset& lista, const QString& prefixo)
{
    CondicaoFiltro condicao;
    // With no criteria there are no lines either, not even the marker or a bare WHERE.
    if (criterios.empty())
        return condicao;
    Montagem montagem(lista, prefixo);
    condicao.linhas << QLatin1String(marcadorWhere) << QStringLiteral("WHERE ");
    for (std::size_t i = 0; i < criterios.size(); ++i)
        condicao.linhas << montagem.linha(criterios[i], i == 0);
    // Moved out only after the last line is built, since the size of this list numbers the
    // placeholders.
    condicao.valores = std::move(montagem.m_valores);
    return condicao;
}

QString prefixoLivre(const QStringList& usados)
{
    QString prefixo = QStringLiteral("FILTRO");
    auto usado = [&] {
        // Compares beginnings, not whole names, as the number of values is not known yet. If
        // FILTRO2 is in use, the prefix becomes FILTRO_; if FILTRO_A is too, FILTRO__. The loop
        // ends at the latest when the prefix is longer than every used name.
        for (const QString& nome : usados)
            if (nome.startsWith(prefixo, Qt::CaseInsensitive))
                return true;
        return false;
    };
    while (usado())
        prefixo += QLatin1Char('_');
    return prefixo;
}

void ligaValores(db::Query& query, const std::vector<ValorFiltro>& valores)
{
    for (const ValorFiltro& v : valores) {
        // Looked up by name, so the query's SQL must already contain the condition's lines.
        db::Param& p = query.ParamByName(v.parametro);
        // Follows the kind valor chose, so dates and numbers are bound as such and not as the text
        // the user typed.
        switch (v.tipo) {
        case db::FieldType::String: p.setAsString(v.valor.toString()); break;
        case db::FieldType::Date: p.setAsDate(v.valor.toDateTime()); break;
        case db::FieldType::Float: p.setAsFloat(v.valor.toDouble()); break;
        default: p.setValue(v.valor); break;
        }
    }
}

} // namespace forms
