#pragma once
// The return message viewer: for one apportionment and one event kind, the events the authority
// has not accepted yet (rejected, not sent or still processing) with the authority's messages,
// and the XML sent and returned of each, to save or to look at.
#include <functional>
#include <map>
#include <memory>

#include <QString>

#include "forms/TF_Single_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "reinf/apportionment/AgrupadorMensagensR2010.h"
#include "reinf/apportionment/TGenericReinf.h"

namespace ui {
class GridColumn;
class GridView;
} // namespace ui

namespace reinf {

struct CarregadorRetorno;

class TF_ReinfRetorno : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    /// The window of apportionment `pIdApuracao` and kind `pTipoEvento`; the caller shows it
    /// modally and frees it. Its queries run on "data_base" of the current library context.
    TF_ReinfRetorno(QWidget* pOwner, double pIdApuracao, EnumTipoEvento pTipoEvento);
    ~TF_ReinfRetorno() override;

    double FIdApuracao;
    EnumTipoEvento FTipoEvento;

    /// The listed rows, emptied on every show.
    db::MemDataset cdsRetorno;
    db::DataSource dsRetorno;
    ui::GridView* cxGrid1 = nullptr;
    ui::GridColumn* cxGrid1DBTableView1SITUACAO = nullptr;
    ui::GridColumn* cxGrid1DBTableView1NOME = nullptr;
    ui::GridColumn* cxGrid1DBTableView1DOCUMENTO = nullptr;
    ui::GridColumn* cxGrid1DBTableView1MENSAGEM = nullptr;
    ui::GridColumn* cxGrid1DBTableView1BOTA_XML_ENVIO = nullptr;
    ui::GridColumn* cxGrid1DBTableView1BOTA_XML_RETORNO = nullptr;

    /// The query of a kind's loader ("qryEvento1000" ... "qryEventos9000"); null for the kinds
    /// without one.
    db::Query* consulta(EnumTipoEvento pTipoEvento) const;

    /// Opens a file with the desktop's program for its kind; false when no program took it (a test
    /// records the path instead).
    std::function<bool(const QString& path)> AbrirArquivo;

    // Handlers bound by name.
    /// The ellipsis of "XML Envio" and of "XML Retorno": the XML action of the focused row.
    virtual void cxGrid1DBTableView1BOTA_XML_ENVIOPropertiesButtonClick();
    virtual void cxGrid1DBTableView1BOTA_XML_RETORNOPropertiesButtonClick();
    /// Every query's: binds the apportionment.
    void qryEventosBeforeOpen(db::Dataset& DataSet);
    /// R-2050 and R-2060: the document is shown as a CNPJ.
    void qryEventos2050AfterOpen(db::Dataset& DataSet);

    /// Lists one row; an empty XML shows "VAZIO" in its column.
    void adicionarRetorno(const QString& pSituacao, const QString& pNome, const QString& pDocumento,
                          const QString& pMensagem, const QString& pXmlEnvio, const QString& pXmlRetorno);

protected:
    void FormShow() override;

private:
    void carregar(const CarregadorRetorno& carregador);
    void carregarR2010(db::Query& query);
    void acaoXml(const QString& campo, const QString& titulo);

    std::map<EnumTipoEvento, std::unique_ptr<db::Query>> m_consultas;
    /// The R-2010 rows' messages, one stored return after another.
    AgrupadorMensagensR2010 m_agrupador;
};

} // namespace reinf
