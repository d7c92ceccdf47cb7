// The return message viewer.
#include "reinf/forms/TF_ReinfRetorno.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "reinf/apportionment/MensagensRetornoR2010.h"
#include "reinf/apportionment/SituacaoRegistroReinf.h"
#include "reinf/forms/ArquivoPrivado.h"
#include "shell/LibraryContext.h"

namespace reinf {

/// What a kind's loader reads: its query, the joined counterpart and the columns that give the
/// listed name and document.
struct CarregadorRetorno {
    // The key that ties everything together: carregadorDe looks the row up by it, and the
    // constructor files the query built from the row under it in m_consultas. Keep it unique,
    // because a second row of the same kind would replace the first one's query in the map while
    // carregadorDe still returned the first row.
    EnumTipoEvento tipo;
    const char* consulta;
    /// Columns after the event's own, each with its leading comma ("" for none).
    const char* colunas;
    /// The counterpart joined to the event, one row per event ("" for none).
    const char* juncao;
    // Has to match an alias selected by `colunas`, since texto looks it up in the opened query.
    // R-2010 is the exception: carregarR2010 names its column itself, so renaming that alias means
    // changing both places.
    const char* nome; // column of NOME, or null
    const char* documento; // column of DOCUMENTO, or null
};

namespace {

using T = EnumTipoEvento;

// The counterparts are grouped by event: kinds whose event carries several data rows (R-4010,
// R-4020, R-4040, R-4080) still list each event once.
const CarregadorRetorno carregadores[] = {
    {T::teR1000, "qryEvento1000", "", "", nullptr, nullptr},
    {T::teR1050, "qryEvento1050", "", "", nullptr, nullptr},
    {T::teR1070, "qryEvento1070", "", "", nullptr, nullptr},
    {T::teR2010, "qryEventos2010", ", c.codigo_fornecedor, c.codigo_empresa, c.nome_prestador",
     " JOIN (SELECT s.id_reinf_evento, n.codigo_fornecedor, n.codigo_empresa, f.razao_social nome_prestador"
     " FROM kavro_fis.reinf_servicos_tomados s"
     " JOIN kavro_mat.item_entrada i ON i.sequencial_item_entrada = s.sequencial_item_entrada"
     " JOIN kavro_mat.nota_entrada n ON n.sequencial_nota_entrada = i.sequencial_nota_entrada"
     " JOIN kavro_mat.fornecedor f ON f.codigo_fornecedor = n.codigo_fornecedor"
     " WHERE s.id_reinf_apuracao = :id_reinf_apuracao"
     " GROUP BY s.id_reinf_evento, n.codigo_fornecedor, n.codigo_empresa, f.razao_social) c"
     " ON c.id_reinf_evento = e.id_reinf_evento",
     "nome_prestador", nullptr},
    {T::teR2050, "qryEventos2050", ", c.numero_inscricao",
     " JOIN (SELECT r.id_reinf_evento, SUBSTR(kavro.so_numero(em.cgc), 1, 50) numero_inscricao"
     " FROM kavro_fis.reinf_2050 r LEFT JOIN kavro_fis.empresa em ON em.codigo_empresa = r.codigo_empresa"
     " WHERE r.id_reinf_apuracao = :id_reinf_apuracao GROUP BY r.id_reinf_evento, em.cgc) c"
     " ON c.id_reinf_evento = e.id_reinf_evento",
     nullptr, "numero_inscricao"},
    {T::teR2055, "qryEventos2055", ", c.nome, c.numero_inscricao",
     // The producer's digits against the entity's, whichever way the entity keeps its number.
     " JOIN (SELECT r.id_reinf_evento, r.numero_inscricao, MAX(en.nome) nome FROM kavro_fis.reinf_2055 r"
     " LEFT JOIN kavro_ven.entidade en ON kavro.so_numero(en.cpf_cnpj) = r.numero_inscricao"
     " LEFT JOIN kavro_pec.pecuarista pe ON pe.id_entidade = en.id_entidade"
     " WHERE r.id_reinf_apuracao = :id_reinf_apuracao GROUP BY r.id_reinf_evento, r.numero_inscricao) c"
     " ON c.id_reinf_evento = e.id_reinf_evento",
     "nome", "numero_inscricao"},
    {T::teR2060, "qryEventos2060", ", c.numero_inscricao",
     " JOIN (SELECT r.id_reinf_evento, SUBSTR(kavro.so_numero(em.cgc), 1, 50) numero_inscricao"
     " FROM kavro_fis.reinf_2060 r LEFT JOIN kavro_fis.empresa em ON em.codigo_empresa = r.codigo_empresa"
     " WHERE r.id_reinf_apuracao = :id_reinf_apuracao GROUP BY r.id_reinf_evento, em.cgc) c"
     " ON c.id_reinf_evento = e.id_reinf_evento",
     nullptr, "numero_inscricao"},
    {T::teR2099, "qryEvento2099", "", "", nullptr, nullptr},
    {T::teR4010, "qryEventos4010", ", c.nome, c.cpf_cnpj",
     " JOIN (SELECT r.id_reinf_evento, en.nome, en.cpf_cnpj FROM kavro_fis.reinf_4010 r"
     " LEFT JOIN kavro_mat.fornecedor f ON f.codigo_fornecedor = r.codigo_fornecedor"
     " LEFT JOIN kavro_ven.entidade en ON en.id_entidade = f.id_entidade"
     " WHERE r.id_reinf_apuracao = :id_reinf_apuracao GROUP BY r.id_reinf_evento, en.nome, en.cpf_cnpj) c"
     " ON c.id_reinf_evento = e.id_reinf_evento",
     "nome", "cpf_cnpj"},
    {T::teR4020, "qryEventos4020", ", c.nome, c.cpf_cnpj",
     " JOIN (SELECT r.id_reinf_evento, en.nome, en.cpf_cnpj FROM kavro_fis.reinf_4020 r"
     " LEFT JOIN kavro_mat.fornecedor f ON f.codigo_fornecedor = r.codigo_fornecedor"
     " LEFT JOIN kavro_ven.entidade en ON en.id_entidade = f.id_entidade"
     " WHERE r.id_reinf_apuracao = :id_reinf_apuracao GROUP BY r.id_reinf_evento, en.nome, en.cpf_cnpj) c"
     " ON c.id_reinf_evento = e.id_reinf_evento",
     "nome", "cpf_cnpj"},
    {T::teR4040, "qryEventos4040", ", c.razao_social, c.cgc",
     " JOIN (SELECT r.id_reinf_evento, em.razao_social, em.cgc FROM kavro_fis.reinf_4040 r"
     " LEFT JOIN kavro_fis.empresa em ON em.codigo_empresa = r.codigo_empresa"
     " WHERE r.id_reinf_apuracao = :id_reinf_apuracao GROUP BY r.id_reinf_evento, em.razao_social, em.cgc) c"
     " ON c.id_reinf_evento = e.id_reinf_evento",
     "razao_social", "cgc"},
    {T::teR4080, "qryEventos4080", ", c.nome, c.cpf_cnpj",
     " JOIN (SELECT r.id_reinf_evento, en.nome, en.cpf_cnpj FROM kavro_fis.reinf_4080 r"
     " LEFT JOIN kavro_ven.entidade en ON en.id_entidade = r.id_entidade_fonte_pagadora"
     " WHERE r.id_reinf_apuracao = :id_reinf_apuracao GROUP BY r.id_reinf_evento, en.nome, en.cpf_cnpj) c"
     " ON c.id_reinf_evento = e.id_reinf_evento",
     "nome", "cpf_cnpj"},
    {T::teR4099, "qryEventos4099", "", "", nullptr, nullptr},
    {T::teR9000, "qryEventos9000", "", "", nullptr, nullptr},
};

// Null means the kind has no loader. FormShow then leaves the list empty and the window keeps the
// general title given by the constructor.
const CarregadorRetorno* carregadorDe(EnumTipoEvento tipo)
{
    for (const CarregadorRetorno& c : carregadores)
        if (c.tipo == tipo)
            return &c;
    return nullptr;
}

// Assembles one kind's statement from the fixed event columns, the kind's own columns and its
// counterpart. The counterpart is an inner join, so an event without any data row in this
// apportionment is not listed, while the LEFT JOINs inside it keep an event whose supplier, entity
// or company is missing, with an empty name or document.
QString sqlDe(const CarregadorRetorno& c)
{
    // The CASE branches are tried in order, so the waiting legend wins over the status. A 'P'
    // event that fails the waiting condition reads 'Em Processamento', and an 'NE' event that
    // fails it reads 'Com Erro'. The call to arg covers this first literal only, so a percent sign
    // in the appended columns or joins is never taken for a placeholder.
    return QStringLiteral("SELECT e.id_reinf_evento, e.situacao_rfb, CASE WHEN %1 THEN '%2'"
                          " WHEN e.situacao_rfb = 'P' THEN 'Em Processamento' ELSE 'Com Erro' END situacao,"
                          " e.mensagem, e.xml_envio, e.xml_retorno")
               .arg(condicaoLegendaAguardando(QStringLiteral("e")), legendaAguardandoReceita())
        + QString::fromUtf8(c.colunas) + QStringLiteral(" FROM kavro_fis.reinf_evento e") + QString::fromUtf8(c.juncao)
        + QStringLiteral(" WHERE e.id_reinf_apuracao = :id_reinf_apuracao AND e.tipo_evento = '")
        + TGenericReinf::getInstance().tipoEventoStr(c.tipo)
        + QStringLiteral("' AND e.situacao_rfb IN ('NE', 'P') ORDER BY e.id_reinf_evento");
}

// Kept by hand beside the table: these are the kinds whose row gives a `nome` column. A new loader
// with a name must be added here too, or its column stays hidden even though the rows carry the
// value.
bool mostraNome(EnumTipoEvento t)
{
    return t == T::teR2010 || t == T::teR2055 || t == T::teR4010 || t == T::teR4020 || t == T::teR4040
        || t == T::teR4080;
}

// R-2050 and R-2060 give a document but no name. R-2010 has no document column in the table, yet
// belongs here through mostraNome because carregarR2010 fills the document with what
// buscarNotaR2010 returns.
bool mostraDocumento(EnumTipoEvento t) { return mostraNome(t) || t == T::teR2050 || t == T::teR2060; }

// A null `campo` gives an empty text without touching the dataset, which lets the table leave out
// a name or document. DisplayText is read instead of the raw value so that the mask set by
// qryEventos2050AfterOpen reaches the listed row.
QString texto(db::Dataset& d, const char* campo)
{
    return campo ? d.FieldByName(QString::fromUtf8(campo)).DisplayText() : QString();
}

// Goes only into the two button columns. The XML fields behind them stay empty, and those are what
// acaoXml tests.
const QString vazio = QStringLiteral("VAZIO");

} // namespace

// Builds the row set, the grid and one closed query per loader, but reads nothing from the
// database: the rows are loaded by FormShow.
TF_ReinfRetorno::TF_ReinfRetorno(QWidget* pOwner, double pIdApuracao, EnumTipoEvento pTipoEvento)
    : TF_Single_Form5(pOwner), FIdApuracao(pIdApuracao), FTipoEvento(pTipoEvento), dsRetorno(&cdsRetorno)
{
    setObjectName(QStringLiteral("F_ReinfRetorno"));
    setWindowTitle(QStringLiteral("Mensagens de Retorno"));
    resize(1092, 375);

    // The names are shared by adicionarRetorno, which writes them, and by the grid columns bound
    // to them. XML_ENVIO and XML_RETORNO have no grid column: they hold the exact text for
    // acaoXml, while the BOTA_ fields hold what the grid shows. All definitions must come before
    // CreateDataSet.
    cdsRetorno.addFieldDef(QStringLiteral("SITUACAO"), db::FieldType::String, 20);
    cdsRetorno.addFieldDef(QStringLiteral("NOME"), db::FieldType::String, 20);
    cdsRetorno.addFieldDef(QStringLiteral("DOCUMENTO"), db::FieldType::String, 20);
    cdsRetorno.addFieldDef(QStringLiteral("MENSAGEM"), db::FieldType::Memo);
    cdsRetorno.addFieldDef(QStringLiteral("XML_ENVIO"), db::FieldType::Memo);
    cdsRetorno.addFieldDef(QStringLiteral("XML_RETORNO"), db::FieldType::Memo);
    cdsRetorno.addFieldDef(QStringLiteral("BOTA_XML_ENVIO"), db::FieldType::String, 20);
    cdsRetorno.addFieldDef(QStringLiteral("BOTA_XML_RETORNO"), db::FieldType::String, 20);
    cdsRetorno.CreateDataSet();

    cxGrid1 = new ui::GridView(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // Adds a read-only column whose object name is a fixed prefix plus the field name, and returns
    // its address. The grid keeps the column; the form holds the pointer to hide it or to tell
    // which button was clicked.
    const auto coluna = [this](const char* campo, const QString& titulo, int largura) {
        const QString nome = QString::fromUtf8(campo);
        ui::GridColumn& c = cxGrid1->addColumn(QStringLiteral("cxGrid1DBTableView1") + nome, nome, titulo);
        c.setWidth(largura).setReadOnly(true);
        return &c;
    };
    cxGrid1DBTableView1SITUACAO = coluna("SITUACAO", QStringLiteral("Situação"), 110);
    cxGrid1DBTableView1NOME = coluna("NOME", QStringLiteral("Nome"), 150);
    cxGrid1DBTableView1DOCUMENTO = coluna("DOCUMENTO", QStringLiteral("Documento"), 120);
    cxGrid1DBTableView1MENSAGEM = coluna("MENSAGEM", QStringLiteral("Mensagem"), 420);
    cxGrid1DBTableView1MENSAGEM->setKind(ui::GridColumnKind::PopupMemo).setPopupWidth(420);
    cxGrid1DBTableView1BOTA_XML_ENVIO = coluna("BOTA_XML_ENVIO", QStringLiteral("XML Envio"), 130);
    cxGrid1DBTableView1BOTA_XML_ENVIO->setKind(ui::GridColumnKind::ButtonEdit);
    cxGrid1DBTableView1BOTA_XML_RETORNO = coluna("BOTA_XML_RETORNO", QStringLiteral("XML Retorno"), 130);
    cxGrid1DBTableView1BOTA_XML_RETORNO->setKind(ui::GridColumnKind::ButtonEdit);
    cxGrid1->setDataSource(&dsRetorno);
    cxGrid1->fitCaptions(); // no caption cut
    // One connection serves both button columns, told apart by pointer. The handlers can throw
    // core::Error when a save fails, and Qt does not support exceptions leaving a slot, so keep
    // that in mind before replacing this with a plain connect.
    ui::connectGuarded(cxGrid1, &ui::GridView::buttonClicked, this, [this](ui::GridColumn* c) {
        if (c == cxGrid1DBTableView1BOTA_XML_ENVIO)
            cxGrid1DBTableView1BOTA_XML_ENVIOPropertiesButtonClick();
        else if (c == cxGrid1DBTableView1BOTA_XML_RETORNO)
            cxGrid1DBTableView1BOTA_XML_RETORNOPropertiesButtonClick();
    });
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);

    shell::LibraryContext& contexto = shell::LibraryContext::instance();
    // Every kind gets its query, not just FTipoEvento, so consulta can return any of them. The
    // hooks capture `this` and read FIdApuracao when a query opens, so a value changed after
    // construction is used at the next opening.
    for (const CarregadorRetorno& c : carregadores) {
        auto query = std::make_unique<db::Query>(contexto.session(), QStringLiteral("data_base"));
        query->SQL().Add(sqlDe(c));
        query->BeforeOpen = [this](db::Dataset& d) { qryEventosBeforeOpen(d); };
        // R-2055 also selects numero_inscricao but gets no mask, so its number is listed as the
        // query returns it.
        if (c.tipo == T::teR2050 || c.tipo == T::teR2060)
            query->AfterOpen = [this](db::Dataset& d) { qryEventos2050AfterOpen(d); };
        m_consultas[c.tipo] = std::move(query);
    }

    // fromLocalFile is needed because a plain path parsed as a URL can be misread, for example a
    // Windows drive letter taken for the scheme.
    AbrirArquivo = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

// The grid is a child widget, destroyed by the QWidget base after this class's members are gone.
// Detaching it first keeps it from holding a pointer to the destroyed dsRetorno.
TF_ReinfRetorno::~TF_ReinfRetorno() { cxGrid1->setDataSource(nullptr); }

db::Query* TF_ReinfRetorno::consulta(EnumTipoEvento pTipoEvento) const
{
    // The map keeps ownership, so the pointer is valid only as long as the form.
    const auto it = m_consultas.find(pTipoEvento);
    return it == m_consultas.end() ? nullptr : it->second.get();
}

void TF_ReinfRetorno::qryEventosBeforeOpen(db::Dataset& DataSet)
{
    // The downcast is unchecked. It holds because the constructor attaches this handler to
    // db::Query objects alone. The parameter stands in the outer WHERE of every statement and
    // again inside the counterpart where there is one.
    static_cast<db::Query&>(DataSet).ParamByName(QStringLiteral("id_reinf_apuracao")).setAsFloat(FIdApuracao);
}

void TF_ReinfRetorno::qryEventos2050AfterOpen(db::Dataset& DataSet)
{
    // The query delivers bare digits, so 11222333000181 is displayed as 11.222.333/0001-81. This
    // runs after opening and before carregar copies the display text into the rows.
    DataSet.FieldByName(QStringLiteral("numero_inscricao"))
        .setEditMask(QStringLiteral("99\\.999\\.999\\/9999\\-99;0;_"));
}

// Emptying comes before loading so that showing the window again does not add the same events
// twice.
void TF_ReinfRetorno::FormShow()
{
    TF_Single_Form5::FormShow();
    cdsRetorno.EmptyDataSet();
    cxGrid1DBTableView1NOME->setVisible(mostraNome(FTipoEvento));
    cxGrid1DBTableView1DOCUMENTO->setVisible(mostraDocumento(FTipoEvento));
    if (const CarregadorRetorno* c = carregadorDe(FTipoEvento))
        carregar(*c);
}

void TF_ReinfRetorno::carregar(const CarregadorRetorno& carregador)
{
    // The first character of the kind's text is dropped because the literal already ends in "R-":
    // a text such as R2010 closes the title as R-2010.
    setWindowTitle(QStringLiteral("Mensagens de Retorno do Evento R-")
                   + TGenericReinf::getInstance().tipoEventoStr(carregador.tipo).mid(1));
    // at() would throw for an absent kind, but `carregador` comes from the same table the
    // constructor used to fill the map. Closing first makes each show read the database again and
    // bind the apportionment anew.
    db::Query& query = *m_consultas.at(carregador.tipo);
    query.Close();
    query.Open();
    // R-2010 leaves the common path because one event may give several rows, or none, instead of
    // exactly one.
    if (carregador.tipo == T::teR2010) {
        carregarR2010(query);
        return;
    }
    for (query.First(); !query.Eof(); query.Next())
        adicionarRetorno(texto(query, "situacao"), texto(query, carregador.nome), texto(query, carregador.documento),
                         texto(query, "mensagem"), texto(query, "xml_envio"), texto(query, "xml_retorno"));
}

// Splits each event's stored return into message groups and lists one row per group. An event with
// no groups and no usable message of its own adds no row.
void TF_ReinfRetorno::carregarR2010(db::Query& query)
{
    // The messages come from the returned XML, one row per invoice they concern.
    for (query.First(); !query.Eof(); query.Next()) {
        const QString xmlRetorno = texto(query, "xml_retorno");
        const std::int64_t fornecedor = query.FieldByName(QStringLiteral("codigo_fornecedor")).AsLargeInt();
        const std::int64_t empresa = query.FieldByName(QStringLiteral("codigo_empresa")).AsLargeInt();
        // The span owns nothing, so it is used up within this pass of the loop, before agrupar is
        // called for the next event.
        std::span<const MensagensNotaR2010> grupos = m_agrupador.agrupar(xmlRetorno);
        // Under the REST layouts the stored return is the batch's receipt, without the event's
        // occurrences: the authority's answer is then only in the message the query recorded. A
        // message that is the stored return itself holds nothing more.
        const QString mensagem = texto(query, "mensagem");
        // Declared outside the `if` because `grupos` may end up pointing at it and must still find
        // it alive in the loop below.
        const MensagensNotaR2010 soMensagem{0, mensagem};
        // With no groups, a return of "<a/>" and the message "Erro X" give one row with that
        // message. If the message equals the return, or either of them is empty, nothing is
        // listed.
        if (grupos.empty() && !xmlRetorno.isEmpty() && !mensagem.isEmpty() && mensagem != xmlRetorno)
            grupos = {&soMensagem, 1};
        // Three groups make three rows that repeat the event's status, provider and both XML
        // texts. Only the message and the document, searched by the group's position, differ.
        for (const MensagensNotaR2010& grupo : grupos)
            adicionarRetorno(texto(query, "situacao"), texto(query, "nome_prestador"),
                             buscarNotaR2010(grupo.posicao, FIdApuracao, fornecedor, empresa), grupo.mensagem,
                             texto(query, "xml_envio"), xmlRetorno);
    }
}

void TF_ReinfRetorno::adicionarRetorno(const QString& pSituacao, const QString& pNome, const QString& pDocumento,
                                       const QString& pMensagem, const QString& pXmlEnvio, const QString& pXmlRetorno)
{
    cdsRetorno.Append();
    cdsRetorno.FieldByName(QStringLiteral("SITUACAO")).setAsString(pSituacao);
    cdsRetorno.FieldByName(QStringLiteral("NOME")).setAsString(pNome);
    cdsRetorno.FieldByName(QStringLiteral("DOCUMENTO")).setAsString(pDocumento);
    cdsRetorno.FieldByName(QStringLiteral("MENSAGEM")).setAsString(pMensagem);
    cdsRetorno.FieldByName(QStringLiteral("XML_ENVIO")).setAsString(pXmlEnvio);
    cdsRetorno.FieldByName(QStringLiteral("XML_RETORNO")).setAsString(pXmlRetorno);
    // The fallback is applied to the displayed copy only. Writing it to XML_ENVIO or XML_RETORNO
    // as well would let the user save "VAZIO" as if it were the XML.
    cdsRetorno.FieldByName(QStringLiteral("BOTA_XML_ENVIO")).setAsString(pXmlEnvio.isEmpty() ? vazio : pXmlEnvio);
    cdsRetorno.FieldByName(QStringLiteral("BOTA_XML_RETORNO")).setAsString(pXmlRetorno.isEmpty() ? vazio : pXmlRetorno);
    cdsRetorno.Post();
}

void TF_ReinfRetorno::cxGrid1DBTableView1BOTA_XML_ENVIOPropertiesButtonClick()
{
    // Passes the raw field, not the clicked BOTA_ column, whose text may be the placeholder. The
    // second text titles both the choice and the save dialog.
    acaoXml(QStringLiteral("XML_ENVIO"), QStringLiteral("XML Envio Reinf"));
}

void TF_ReinfRetorno::cxGrid1DBTableView1BOTA_XML_RETORNOPropertiesButtonClick()
{
    acaoXml(QStringLiteral("XML_RETORNO"), QStringLiteral("XML Retorno Reinf"));
}

void TF_ReinfRetorno::acaoXml(const QString& campo, const QString& titulo)
{
    // Without rows there is no current record to read. The next test covers a row whose column
    // shows "VAZIO": its button does nothing.
    if (cdsRetorno.IsEmpty())
        return;
    const QString xml = cdsRetorno.FieldByName(campo).AsString();
    if (xml.isEmpty())
        return;
    const QString salvar = QStringLiteral("Salvar");
    const QString visualizar = QStringLiteral("Visualizar");
    ui::Dialogs& dialogos = shell::LibraryContext::instance().dialogs();
    // The answer comes back as a caption and is compared with the same two constants offered here.
    // Cancelar, or any other answer, matches neither branch and ends the action.
    const QString escolha = dialogos.chooseCaption(titulo, titulo, {salvar, visualizar, QStringLiteral("Cancelar")});
    if (escolha == salvar) {
        ui::FileDialogOptions opcoes;
        opcoes.title = QStringLiteral("Salvar ") + titulo;
        opcoes.filter = QStringLiteral("Arquivo do tipo XML|*.xml");
        opcoes.defaultExt = QStringLiteral("xml");
        // No value means no file name was chosen, so nothing is written.
        const std::optional<QString> caminho = dialogos.saveFileName(opcoes);
        if (!caminho)
            return;
        QFile arquivo(*caminho);
        const QByteArray bytes = xml.toUtf8();
        // The count is compared with the UTF-8 bytes, not the characters: "ção" has 3 characters
        // but 5 bytes. QFile buffers its writes, so a full disk may show only at flush, which is
        // why that is tested as well. Truncate keeps the tail of a longer existing file from
        // surviving after the new text.
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(bytes) != bytes.size()
            || !arquivo.flush())
            throw core::Error("Não foi possível gravar o arquivo " + caminho->toStdString() + ": "
                              + arquivo.errorString().toStdString());
    } else if (escolha == visualizar) {
        // The file is left in place after the call, since the desktop's program may read it only
        // after openUrl has returned.
        const QString arquivo = gravarArquivoPrivado(QStringLiteral("reinf.xml"), xml.toUtf8());
        // Without a program for text files the desktop opens nothing: the user still learns
        // where the text is.
        if (!AbrirArquivo(arquivo))
            dialogos.messageDlg(QString::fromUtf8("Nenhum programa instalado abre o arquivo. O XML foi salvo em ")
                                    + QDir::toNativeSeparators(arquivo) + QLatin1Char('.'),
                                ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    }
}

} // namespace reinf
