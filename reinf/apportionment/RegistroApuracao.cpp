// The apportionment record.
#include "reinf/apportionment/RegistroApuracao.h"

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Dialogs.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

// The columns the record stores, in the table's order: the row's own, the contributor data a new
// row takes from the company's latest one, and the rest.
const char* const colunasApuracao[] = {
    "ID_REINF_APURACAO", "CODIGO_EMPRESA",     "DATA_INICIAL",    "USUARIO_APURACAO",
    "DATA_APURACAO",     "USUARIO_FECHAMENTO", "DATA_FECHAMENTO", "USUARIO_TRANSMISSAO",
    "DATA_TRANSMISSAO",  "SITUACAO",           "AMBIENTE",
};
// The order here is a contract: sqlDadosIniciaisApuracao selects these names in its first half and
// pairs them by position with ten literals in its second, '06' for CLASSIFICACAO_TRIBUTARIA, four
// zeros, then five NULLs for the contact. A column added, moved or removed here needs the same
// change in those literals. preencheNovaApuracao also copies its defaults by this list.
const char* const colunasContribuinte[] = {
    "CLASSIFICACAO_TRIBUTARIA",
    "INDICATIVO_ESCRITURACAO_ECD",
    "INDICATIVO_DESONERACAO_FOLHA",
    "POSSUI_ACORDO_ISENCAO_MULTA",
    "SITUACAO_PESSOA_JURIDICA",
    "CONTATO_NOME",
    "CONTATO_CPF",
    "CONTATO_TEL_FIXO",
    "CONTATO_TEL_CELULAR",
    "CONTATO_EMAIL",
};
// The two validity columns stand apart from the contributor list because the defaults query
// computes them with COALESCE, and preencheNovaApuracao copies them under a condition of their
// own.
const char* const colunasFinais[] = {
    "USUARIO_ALTERACAO",           "DATA_ALTERACAO",           "VALIDADE_INICIAL_CONTRIBUINTE",
    "VALIDADE_FINAL_CONTRIBUINTE", "ID_RESONSAVEL_BLOCO_4000",
};

// Takes the array by reference so that its length N is deduced and the loop needs no separate
// count. The prefix goes before each name: "A." turns CONTATO_CPF into "A.CONTATO_CPF".
template <std::size_t N> QStringList nomes(const char* const (&lista)[N], const QString& prefixo = {})
{
    QStringList out;
    for (const char* c : lista)
        out << prefixo + QLatin1String(c);
    return out;
}

// The 26 stored columns (11 + 10 + 5), from which both the list's SELECT and the insert and modify
// statements are built. A column added to one of the three arrays therefore reaches the reading
// and the writing together.
QStringList colunas(const QString& prefixo = {})
{
    return nomes(colunasApuracao, prefixo) + nomes(colunasContribuinte, prefixo) + nomes(colunasFinais, prefixo);
}

// What the modify statement never writes: the row's identity.
bool chave(const QString& coluna)
{
    // Compares bare names, so it must be given colunas() without a prefix: "A.DATA_INICIAL" would
    // not be recognized as part of the identity.
    return coluna == QLatin1String("ID_REINF_APURACAO") || coluna == QLatin1String("CODIGO_EMPRESA")
        || coluna == QLatin1String("DATA_INICIAL");
}

const QString tituloMensagens = QStringLiteral("Apuração Reinf");

// "01 - name": the company code with two digits, no blank before it.
QString textoEmpresa(const QString& codigo, const QString& nome)
{
    // Both arguments are SQL expressions, such as column names, and are spliced into the statement
    // as text; they are not values to bind.
    return QStringLiteral("TO_CHAR(%1, 'FM09') || ' - ' || %2").arg(codigo, nome);
}

QString textoAmbiente(const QString& ambiente)
{
    // There is no ELSE: an environment other than 0 or 1 gives NULL. The text for 0 is written out
    // again in the fixed row of sqlDadosIniciaisApuracao, and the two must agree.
    return QStringLiteral("CASE %1 WHEN 0 THEN 'Produção' WHEN 1 THEN 'Homologação' END").arg(ambiente);
}

// The SQL counterpart of textoCompetencia: for a date in March 2024 both give "Março/2024". The
// month names are spliced in from mesesCompetencia, so the result does not depend on the language
// of the database session.
QString textoMes(const QString& data)
{
    QString texto = QStringLiteral("CASE TO_CHAR(%1, 'MM')").arg(data);
    // The index is zero-based and TO_CHAR's 'MM' has two digits, so m = 2 must become '03' to meet
    // its name "Março"; an unpadded '3' would match nothing.
    for (int m = 0; m < 12; ++m)
        texto += QStringLiteral(" WHEN '%1' THEN '%2'").arg(m + 1, 2, 10, QLatin1Char('0')).arg(mesesCompetencia()[m]);
    return texto + QStringLiteral(" END || '/' || TO_CHAR(%1, 'YYYY')").arg(data);
}

} // namespace

const std::array<QString, 12>& mesesCompetencia()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid and callers need no copy.
    static const std::array<QString, 12> meses = {
        QStringLiteral("Janeiro"),  QStringLiteral("Fevereiro"), QStringLiteral("Março"),    QStringLiteral("Abril"),
        QStringLiteral("Maio"),     QStringLiteral("Junho"),     QStringLiteral("Julho"),    QStringLiteral("Agosto"),
        QStringLiteral("Setembro"), QStringLiteral("Outubro"),   QStringLiteral("Novembro"), QStringLiteral("Dezembro"),
    };
    return meses;
}

QString textoCompetencia(core::TDateTime data)
{
    const core::DateParts partes = core::DecodeDate(data);
    // Months count from 1 and the array from 0: March is 3 and reads index 2. The index is not
    // range-checked, so the date must decode to a month from 1 to 12.
    return mesesCompetencia()[static_cast<std::size_t>(partes.month - 1)] + QLatin1Char('/')
        + QString::number(partes.year);
}

QStringList sqlApuracoes()
{
    // The inner query is wrapped in SELECT * so that a filter or order placed at the markers can
    // name computed columns such as COMPETENCIA or SITUACAO_DESC as if they were stored. The
    // responsible entity comes by LEFT JOIN because a row may have none; the company is a plain
    // JOIN, so a row without its company is not listed.
    return {
        QStringLiteral("SELECT * FROM (SELECT ") + colunas(QStringLiteral("A.")).join(QStringLiteral(", "))
            + QLatin1Char(','),
        QStringLiteral("  ") + textoEmpresa(QStringLiteral("A.CODIGO_EMPRESA"), QStringLiteral("E.RAZAO_SOCIAL"))
            + QStringLiteral(" RAZAO_SOCIAL,"),
        QStringLiteral("  ") + textoMes(QStringLiteral("A.DATA_INICIAL")) + QStringLiteral(" COMPETENCIA,"),
        QStringLiteral("  CASE A.SITUACAO WHEN 'AB' THEN 'Aberto' WHEN 'FE' THEN 'Fechado' WHEN 'EV' THEN 'Enviado'"
                       " WHEN 'PR' THEN 'Em Processamento' END SITUACAO_DESC,"),
        QStringLiteral("  ") + textoAmbiente(QStringLiteral("A.AMBIENTE")) + QStringLiteral(" AMBIENTE_DESC,"),
        QStringLiteral("  SUBSTR(KAVRO_FIS.PKG_REINF_APURACAO.BUSCAVERSAOREINF(A.DATA_INICIAL), 1, 20) VERSAO,"),
        QStringLiteral("  R.CODIGO_ENTIDADE, R.NOME"),
        QStringLiteral("  FROM KAVRO_FIS.REINF_APURACAO A"),
        QStringLiteral("  JOIN KAVRO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = A.CODIGO_EMPRESA"),
        QStringLiteral("  LEFT JOIN KAVRO_VEN.ENTIDADE R ON R.ID_ENTIDADE = A.ID_RESONSAVEL_BLOCO_4000"),
        QStringLiteral("  WHERE (A.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0))"),
        QStringLiteral("/* Clausula WHERE */"),
        QStringLiteral("/* Clausula ORDER BY */"),
        QStringLiteral("ORDER BY DATA_INICIAL DESC"),
    };
}

void defineAtualizacaoApuracao(db::UpdateSQL& atualizacao)
{
    // One pass fills three parallel lists; for CONTATO_CPF they receive "CONTATO_CPF",
    // ":CONTATO_CPF" and "CONTATO_CPF = :CONTATO_CPF". Names and values stay paired in the INSERT
    // because both grow in the same step.
    QStringList nomesColunas, valores, atribuicoes;
    for (const QString& coluna : colunas()) {
        nomesColunas << coluna;
        valores << QLatin1Char(':') + coluna;
        // The identity columns go into the INSERT but not into the SET list: 26 columns are
        // inserted, 23 are modified.
        if (!chave(coluna))
            atribuicoes << coluna + QStringLiteral(" = :") + coluna;
    }
    // Computed columns of the list, such as RAZAO_SOCIAL and SITUACAO_DESC, are absent from
    // colunas(), so values given to them in a new row serve the display and are not stored.
    atualizacao.InsertSQL().setText(QStringLiteral("INSERT INTO KAVRO_FIS.REINF_APURACAO (")
                                    + nomesColunas.join(QStringLiteral(", ")) + QStringLiteral(")\nVALUES (")
                                    + valores.join(QStringLiteral(", ")) + QLatin1Char(')'));
    atualizacao.ModifySQL().setText(QStringLiteral("UPDATE KAVRO_FIS.REINF_APURACAO SET ")
                                    + atribuicoes.join(QStringLiteral(", "))
                                    + QStringLiteral("\nWHERE ID_REINF_APURACAO = :OLD_ID_REINF_APURACAO"));
    atualizacao.DeleteSQL().setText(
        QStringLiteral("DELETE FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = :OLD_ID_REINF_APURACAO"));
}

QStringList sqlEmpresasApuracao()
{
    // A company is left out when its code is also a branch code under another company with
    // COLIGADA = 0. With a FILIAL row of branch 5, company 1 and COLIGADA 0, company 5 disappears;
    // a row of branch 5 under company 5 itself does not count, and neither does one whose COLIGADA
    // is 1 or NULL.
    return {
        QStringLiteral("SELECT E.UF, E.CODIGO_EMPRESA, ")
            + textoEmpresa(QStringLiteral("E.CODIGO_EMPRESA"), QStringLiteral("E.RAZAO_SOCIAL"))
            + QStringLiteral(" RAZAO_SOCIAL"),
        QStringLiteral("  FROM KAVRO_FIS.EMPRESA E"),
        QStringLiteral("  WHERE NOT EXISTS (SELECT 1 FROM KAVRO_FIS.FILIAL F WHERE F.CODIGO_FILIAL = E.CODIGO_EMPRESA"
                       " AND F.CODIGO_EMPRESA <> E.CODIGO_EMPRESA AND F.COLIGADA = 0)"),
        QStringLiteral("ORDER BY E.CODIGO_EMPRESA"),
    };
}

QStringList sqlDadosIniciaisApuracao()
{
    const QString contribuinte = nomes(colunasContribuinte, QStringLiteral("A.")).join(QStringLiteral(", "));
    // The fixed row (ORDEM 2) is always produced; the row of the latest apportionment (ORDEM 1)
    // sorts before it when there is one, so the reader must take the first row. For a company
    // without apportionments MAX gives NULL, the comparison matches nothing and the fixed row
    // comes first. "Latest" means the highest identifier, not the latest month. UNION ALL takes
    // its column names from the first half and pairs the second by position.
    return {
        QStringLiteral("SELECT * FROM ("),
        QStringLiteral("SELECT 1 ORDEM, A.AMBIENTE, ") + textoAmbiente(QStringLiteral("A.AMBIENTE"))
            + QStringLiteral(" AMBIENTE_DESC, ") + contribuinte + QLatin1Char(','),
        QStringLiteral("  COALESCE(A.VALIDADE_INICIAL_CONTRIBUINTE, A.DATA_INICIAL) VALIDADE_INICIAL_CONTRIBUINTE,"),
        QStringLiteral("  COALESCE(A.VALIDADE_FINAL_CONTRIBUINTE, TO_DATE('31/12/2099')) VALIDADE_FINAL_CONTRIBUINTE"),
        QStringLiteral("  FROM KAVRO_FIS.REINF_APURACAO A"),
        QStringLiteral("  WHERE A.ID_REINF_APURACAO = (SELECT MAX(ID_REINF_APURACAO) FROM KAVRO_FIS.REINF_APURACAO"
                       " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA)"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT 2 ORDEM, 0, 'Produção', '06', 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL,"),
        QStringLiteral("  TRUNC(SYSDATE, 'MM'), TO_DATE('01/12/2099') FROM DUAL"),
        QStringLiteral(") ORDER BY ORDEM"),
    };
}

namespace {

// Every column by the name the user knows it by: the list's titles, the detail form's labels.
struct Titulo {
    const char* coluna;
    // Accented text in UTF-8, to be read with fromUtf8; the column names are plain ASCII, for
    // which QLatin1String is enough.
    const char* titulo;
};
// Where a code and its text are both columns, the short caption belongs to the text: SITUACAO_DESC
// is "Situação", while SITUACAO is "Código da Situação".
const Titulo titulosApuracao[] = {
    {"ID_REINF_APURACAO", "ID"},
    {"CODIGO_EMPRESA", "Empresa"},
    {"DATA_INICIAL", "Início do Período"},
    {"USUARIO_APURACAO", "Usuário Apuração"},
    {"DATA_APURACAO", "Data Apuração"},
    {"USUARIO_FECHAMENTO", "Usuário Fechamento"},
    {"DATA_FECHAMENTO", "Data Fechamento"},
    {"USUARIO_TRANSMISSAO", "Usuário Transmissão"},
    {"DATA_TRANSMISSAO", "Data Transmissão"},
    {"SITUACAO", "Código da Situação"},
    {"AMBIENTE", "Código do Ambiente"},
    {"CLASSIFICACAO_TRIBUTARIA", "Classificação Tributária"},
    {"INDICATIVO_ESCRITURACAO_ECD", "Obrigatoriedade ECD"},
    {"INDICATIVO_DESONERACAO_FOLHA", "Desoneração da Folha pela CPRB"},
    {"POSSUI_ACORDO_ISENCAO_MULTA", "Acordo Intern. Isenção Multa"},
    {"SITUACAO_PESSOA_JURIDICA", "Situação PJ"},
    {"CONTATO_NOME", "Contato"},
    {"CONTATO_CPF", "CPF do Contato"},
    {"CONTATO_TEL_FIXO", "Telefone Fixo"},
    {"CONTATO_TEL_CELULAR", "Telefone Celular"},
    {"CONTATO_EMAIL", "E-mail"},
    {"USUARIO_ALTERACAO", "Usuário Alteração"},
    {"DATA_ALTERACAO", "Data Alteração"},
    {"VALIDADE_INICIAL_CONTRIBUINTE", "Início da Validade"},
    {"VALIDADE_FINAL_CONTRIBUINTE", "Fim da Validade"},
    {"ID_RESONSAVEL_BLOCO_4000", "ID do Responsável DIRF"},
    {"RAZAO_SOCIAL", "Empresa Contribuinte"},
    {"COMPETENCIA", "Competência"},
    {"SITUACAO_DESC", "Situação"},
    {"AMBIENTE_DESC", "Ambiente"},
    {"VERSAO", "Versão Reinf"},
    {"CODIGO_ENTIDADE", "Responsável"},
    {"NOME", "Nome do Responsável"},
};

} // namespace

void formataApuracao(db::Dataset& apuracao)
{
    // A title whose column the dataset lacks is skipped. The settings after the loop use their
    // fields without such a test, so the dataset must hold those five columns.
    for (const Titulo& t : titulosApuracao)
        if (db::Field* f = apuracao.FindField(QLatin1String(t.coluna)))
            f->setDisplayLabel(QString::fromUtf8(t.titulo));
    // The 0 between the semicolons keeps the mask's own characters out of the value:
    // "(11)3456-7890" is stored as 1134567890.
    apuracao.FieldByName(QStringLiteral("CONTATO_TEL_FIXO")).setEditMask(QStringLiteral("!\\(99\\)9999-9999;0;_"));
    apuracao.FieldByName(QStringLiteral("CONTATO_TEL_CELULAR")).setEditMask(QStringLiteral("!\\(99\\)99999-9999;0;_"));
    apuracao.FieldByName(QStringLiteral("CONTATO_CPF")).setEditMask(QStringLiteral("000.000.000\\-00;0;_"));
    // In these formats "nn" stands for the minutes, since "mm" is already the month.
    apuracao.FieldByName(QStringLiteral("DATA_FECHAMENTO")).setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    apuracao.FieldByName(QStringLiteral("DATA_TRANSMISSAO")).setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
}

void preencheNovaApuracao(db::Dataset& apuracao, db::Dataset& empresa, db::Query& dadosIniciais)
{
    // A default that cannot be read abandons the insert: no half-filled row stays behind.
    try {
        // Closed before the parameter changes so that the Open below runs the query again;
        // otherwise the defaults of the company chosen before could be copied.
        dadosIniciais.Close();
        dadosIniciais.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            .setAsFloat(empresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        dadosIniciais.Open();
        // The first row is the one that counts: the query puts the latest apportionment's data
        // ahead of the fixed defaults.
        dadosIniciais.First();

        auto campo = [&apuracao](const char* nome) -> db::Field& { return apuracao.FieldByName(QLatin1String(nome)); };
        auto padrao = [&dadosIniciais](const char* nome) {
            return dadosIniciais.FieldByName(QLatin1String(nome)).Value();
        };
        campo("CODIGO_EMPRESA").setValue(empresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).Value());
        campo("RAZAO_SOCIAL").setValue(empresa.FieldByName(QStringLiteral("RAZAO_SOCIAL")).Value());
        campo("SITUACAO").setAsString(QStringLiteral("AB"));
        // The description is computed by the list's SELECT, which has not run for this row, so it
        // is filled by hand and must equal the CASE text for 'AB' there. AMBIENTE_DESC and
        // RAZAO_SOCIAL are filled for the same reason.
        campo("SITUACAO_DESC").setAsString(QStringLiteral("Aberto"));
        for (const char* nome : {"AMBIENTE", "AMBIENTE_DESC"})
            campo(nome).setValue(padrao(nome));
        // Works by name on both sides: the defaults query returns these columns under the names
        // the record stores them by.
        for (const char* nome : colunasContribuinte)
            campo(nome).setValue(padrao(nome));
        // The list computes the version from DATA_INICIAL, which is not set here, so there is no
        // value to show yet.
        campo("VERSAO").Clear();
        // Start and end are copied together or not at all, so a row never takes a default end
        // without a default start.
        if (!dadosIniciais.FieldByName(QStringLiteral("VALIDADE_INICIAL_CONTRIBUINTE")).IsNull()) {
            campo("VALIDADE_INICIAL_CONTRIBUINTE").setValue(padrao("VALIDADE_INICIAL_CONTRIBUINTE"));
            campo("VALIDADE_FINAL_CONTRIBUINTE").setValue(padrao("VALIDADE_FINAL_CONTRIBUINTE"));
        }
    } catch (...) {
        // Cancels only while the row is still being inserted; in another state there is no new row
        // to drop. The error goes on to the caller either way.
        if (apuracao.State() == db::DataSetState::Insert)
            apuracao.Cancel();
        throw;
    }
}

void numeraNovaApuracao(db::Dataset& apuracao)
{
    db::Field& id = apuracao.FieldByName(QStringLiteral("ID_REINF_APURACAO"));
    // Both conditions matter: an altered row keeps its identifier, and a new row that already
    // received one, for instance in a first attempt to store it that failed, does not take a
    // second number.
    if (apuracao.State() == db::DataSetState::Insert && id.IsNull())
        id.setAsFloat(shell::ProximoSequencial(QStringLiteral("kavro_fis.sq_reinf_apuracao")));
}

bool existeApuracaoNoPeriodo(db::Session& session, core::TDateTime data, double empresa)
{
    db::Query consulta(session, QStringLiteral("Data_Base")); // closed and freed on leaving
    consulta.SQL().Add(QStringLiteral("select * from kavro_fis.reinf_apuracao"));
    consulta.SQL().Add(QStringLiteral("where codigo_empresa = :codigo_empresa"));
    // The bounds are the first and last day of the month: 15/03/2024 searches from 01/03/2024 to
    // 31/03/2024. The search covers the whole month, so a row starting on another day of it is
    // found too.
    consulta.SQL().Add(
        QStringLiteral("and data_inicial BETWEEN trunc((:data_inicial),'MONTH') AND last_day(:data_inicial)"));
    consulta.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    consulta.ParamByName(QStringLiteral("data_inicial")).setAsDate(data);
    consulta.Open();
    return !consulta.IsEmpty();
}

namespace {

/// The save stops here. Its transaction goes before the message is shown: open, it would hold the
/// write lock, and every other session's write would wait for the person to close the message.
[[noreturn]] void recusaGravacao(db::Dataset& apuracao, ui::Dialogs& dialogs, const QString& texto)
{
    // A dataset without a database, or one with no transaction open, has nothing to undo and goes
    // straight to the message.
    if (db::Database* base = apuracao.database(); base && base->InTransaction())
        base->Rollback();
    dialogs.messageBox(texto, tituloMensagens, ui::MessageIcon::Error, ui::MessageButtons::OK);
    // Raised after the message so that the store does not go on; the person has already been told
    // the reason.
    throw core::Abort();
}

} // namespace

// The search for an existing month comes in as a function, so these checks run no query of their
// own and depend on the caller to supply one such as existeApuracaoNoPeriodo.
void verificaApuracao(db::Dataset& apuracao, ui::Dialogs& dialogs, const ExisteApuracao& existe)
{
    db::Field& inicio = apuracao.FieldByName(QStringLiteral("DATA_INICIAL"));
    // Must come first, because the check below reads the date to compare its month. recusaGravacao
    // does not return, so nothing after it runs for a refused row.
    if (inicio.IsNull())
        recusaGravacao(apuracao, dialogs, QStringLiteral("Não foi informado o período da apuração."));
    // An altered row may move to another month: only a new one is compared.
    if (apuracao.State() == db::DataSetState::Insert
        && existe(inicio.AsDateTime(), apuracao.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat()))
        recusaGravacao(apuracao, dialogs,
                       QStringLiteral("Já existe uma apuração cadastrada no período informado. Altere a "
                                      "competencia da apuração"));
}

} // namespace reinf
