// The field map of the slip-registration service.
#include "bankslips/registration/UDeDadosParaJSON.h"

#include <utility>

namespace bankslips {

// The strings come in by value and are moved into the members, so a caller that passes
// temporaries, as fill() does, pays for no second copy.
TDeDadosParaJSON::TDeDadosParaJSON(QString ANomeColunaDataSet, QString ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
    : m_nomeColunaDataSet(std::move(ANomeColunaDataSet)), m_nomeColunaAPI(std::move(ANomeColunaAPI)),
      m_tipoDoCampoJSON(ATipoDoCampoJSon)
{
}

void TDeDadosParaJSON::SetNomeColunaDataSet(const QString& Value) { m_nomeColunaDataSet = Value; }

void TDeDadosParaJSON::SetNomeColunaAPI(const QString& Value) { m_nomeColunaAPI = Value; }

void TDeDadosParaJSON::SetTipoDoCampoJSON(TJSONTipoCampo Value) { m_tipoDoCampoJSON = Value; }

// Takes over the mapping and appends it, so the list keeps the order of the calls. Keys aren't
// checked for duplicates, and the title table depends on that: its rows without a column all
// arrive with an empty key.
void FieldList::add(QString key, std::unique_ptr<TDeDadosParaJSON> mapping)
{
    m_entries.push_back({std::move(key), std::move(mapping)});
}

namespace {

// The lists live from start-up to unloading; constant-initialised, so no constructor runs at load.
std::unique_ptr<FieldList> g_titulo;
// A null pointer means that the list hasn't been created yet or was freed; fill() goes by that,
// and there is no separate flag.
std::unique_ptr<FieldList> g_impressao;
std::unique_ptr<FieldList> g_cedente;
std::unique_ptr<FieldList> g_conta;
std::unique_ptr<FieldList> g_convenio;

// The column string serves twice, as the entry's key and as the mapping's data-set column. Rows
// with "" share one empty key, so they can be told apart by their api name or position, not by
// key.
struct ColumnField {
    const char* column; // also the key; "" where the field has no column
    const char* api;
    TJSONTipoCampo type;
};

// Only the key and the type carry information: the mapping stays blank.
struct KeyOnly {
    // Becomes the entry's key. The mapping's own two names are empty for such a row, so a reader
    // of these lists has to take the field's name from the key.
    const char* key;
    TJSONTipoCampo type;
};

// The keys are the service's data, letter for letter ("SacadoEnderecoPais" is a column name too).
constexpr ColumnField titulo[] = {
    {"LOCAL_PAGAMENTO", "TituloLocalPagamento", TJSONTipoCampo::tpString},
    {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", TJSONTipoCampo::tpString},
    {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", TJSONTipoCampo::tpString},
    {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", TJSONTipoCampo::tpString},
    {"CODIGO_BANCO", "CedenteContaCodigoBanco", TJSONTipoCampo::tpString},
    {"CNPJ_CLIENTE", "SacadoCPFCNPJ", TJSONTipoCampo::tpString},
    {"EMAIL_FINANCEIRO", "SacadoEmail", TJSONTipoCampo::tpString},
    {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", TJSONTipoCampo::tpString},
    {"BAIRRO", "SacadoEnderecoBairro", TJSONTipoCampo::tpString},
    {"CEP", "SacadoEnderecoCep", TJSONTipoCampo::tpString},
    {"CIDADE", "SacadoEnderecoCidade", TJSONTipoCampo::tpString},
    {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", TJSONTipoCampo::tpString},
    {"ENDERECO", "SacadoEnderecoLogradouro", TJSONTipoCampo::tpString},
    {"SacadoEnderecoPais", "SacadoEnderecoPais", TJSONTipoCampo::tpString},
    {"UF", "SacadoEnderecoUf", TJSONTipoCampo::tpString},
    {"NOME_CLIENTE", "SacadoNome", TJSONTipoCampo::tpString},
    {"SacadoTelefone", "SacadoTelefone", TJSONTipoCampo::tpString},
    {"SacadoCelular", "SacadoCelular", TJSONTipoCampo::tpString},
    {"DATA_EMISSAO", "TituloDataEmissao", TJSONTipoCampo::tpString},
    {"DATA_VENCIMENTO", "TituloDataVencimento", TJSONTipoCampo::tpString},
    {"NUMERO_TITULO_BANCO", "TituloNossoNumero", TJSONTipoCampo::tpString},
    {"NUMERO_TITULO", "TituloNumeroDocumento", TJSONTipoCampo::tpString},
    {"VALOR", "TituloValor", TJSONTipoCampo::tpMoney},
    {"ACEITE_COBRANCA", "TituloAceite", TJSONTipoCampo::tpString},
    {"TituloDocEspecie", "TituloDocEspecie", TJSONTipoCampo::tpString},
    {"", "TituloCodDesconto", TJSONTipoCampo::tpString},
    {"DATA_DESCONTO", "TituloDataDesconto", TJSONTipoCampo::tpString},
    {"DESCONTO", "TituloValorDescontoTaxa", TJSONTipoCampo::tpString},
    {"", "TituloCodDesconto2", TJSONTipoCampo::tpString},
    {"", "TituloDataDesconto2", TJSONTipoCampo::tpString},
    {"", "TituloValorDescontoTaxa2", TJSONTipoCampo::tpString},
    {"", "TituloCodigoJuros", TJSONTipoCampo::tpString},
    {"", "TituloDataJuros", TJSONTipoCampo::tpString},
    {"", "TituloValorJuros", TJSONTipoCampo::tpString},
    {"TituloCodigoMulta", "TituloCodigoMulta", TJSONTipoCampo::tpString},
    {"TituloDataMulta", "TituloDataMulta", TJSONTipoCampo::tpString},
    {"MULTA", "TituloValorMultaTaxa", TJSONTipoCampo::tpString},
    {"TituloCodProtesto", "TituloCodProtesto", TJSONTipoCampo::tpString},
    {"DIAS_PROTESTO", "TituloPrazoProtesto", TJSONTipoCampo::tpString},
    {"", "TituloCodBaixaDevolucao", TJSONTipoCampo::tpString},
    {"", "TituloPrazoBaixa", TJSONTipoCampo::tpString},
    {"", "TituloSacadorAvalista", TJSONTipoCampo::tpString},
    {"", "TituloSacadorAvalistaEndereco", TJSONTipoCampo::tpString},
    {"", "TituloSacadorAvalistaCidade", TJSONTipoCampo::tpString},
    {"", "TituloSacadorAvalistaCEP", TJSONTipoCampo::tpString},
    {"", "TituloSacadorAvalistaUF", TJSONTipoCampo::tpString},
    {"", "TituloInscricaoSacadorAvalista", TJSONTipoCampo::tpString},
    {"", "TituloEmissaoBoleto", TJSONTipoCampo::tpString},
    {"", "TituloCategoria", TJSONTipoCampo::tpString},
    {"", "TituloPostagemBoleto", TJSONTipoCampo::tpString},
    {"", "TituloCodEmissaoBloqueto", TJSONTipoCampo::tpString},
    {"", "TituloOutrosAcrescimos", TJSONTipoCampo::tpString},
    {"", "TituloInformacoesAdicionais", TJSONTipoCampo::tpString},
    {"", "TituloInstrucoes", TJSONTipoCampo::tpString},
    {"", "TituloParcela", TJSONTipoCampo::tpString},
    {"", "TituloVariacaoCarteira", TJSONTipoCampo::tpString},
    {"", "TituloCodigoReferencia", TJSONTipoCampo::tpString},
    {"", "TituloTipoCobranca", TJSONTipoCampo::tpString},
};

constexpr ColumnField impressao[] = {
    {"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", TJSONTipoCampo::tpInteger},
};

// The row type selects the fill() overload, and with it what the mappings hold: KeyOnly rows give
// blank names, ColumnField rows give both. Changing a table's row type therefore changes the
// resulting list, not just its notation.
constexpr KeyOnly cedente[] = {
    {"CedenteRazaoSocial", TJSONTipoCampo::tpString},
    {"CedenteNomeFantasia", TJSONTipoCampo::tpString},
    {"CedenteCPFCNPJ", TJSONTipoCampo::tpString},
    {"CedenteEnderecoLogradouro", TJSONTipoCampo::tpString},
    {"CedenteEnderecoNumero", TJSONTipoCampo::tpString},
    {"CedenteEnderecoComplemento", TJSONTipoCampo::tpString},
    {"CedenteEnderecoBairro", TJSONTipoCampo::tpString},
    {"CedenteEnderecoCEP", TJSONTipoCampo::tpString},
    {"CedenteEnderecoCidadeIBGE", TJSONTipoCampo::tpString},
    {"CedenteTelefone", TJSONTipoCampo::tpString},
    {"CedenteEmail", TJSONTipoCampo::tpString},
};

constexpr KeyOnly conta[] = {
    {"ContaCodigoBanco", TJSONTipoCampo::tpString},        {"ContaAgencia", TJSONTipoCampo::tpString},
    {"ContaAgenciaDV", TJSONTipoCampo::tpString},          {"ContaNumero", TJSONTipoCampo::tpString},
    {"ContaNumeroDV", TJSONTipoCampo::tpString},           {"ContaTipo", TJSONTipoCampo::tpString},
    {"ContaCodigoBeneficiario", TJSONTipoCampo::tpString}, {"ContaCodigoEmpresa", TJSONTipoCampo::tpString},
    {"ContaValidacaoAtiva", TJSONTipoCampo::tpBoolean},    {"ContaImpressaoAtualizada", TJSONTipoCampo::tpBoolean},
};

// Text, boolean and integer fields are mixed here, and the type is all that the mapping itself
// carries, so each new row needs its type chosen with care.
constexpr KeyOnly convenio[] = {
    {"ConvenioNumero", TJSONTipoCampo::tpString},
    {"ConvenioDescricao", TJSONTipoCampo::tpString},
    {"ConvenioCarteira", TJSONTipoCampo::tpString},
    {"ConvenioEspecie", TJSONTipoCampo::tpString},
    {"ConvenioPadraoCNAB", TJSONTipoCampo::tpString},
    {"ConvenioReiniciarDiariamente", TJSONTipoCampo::tpBoolean},
    {"ConvenioNumeroRemessa", TJSONTipoCampo::tpString},
    {"ConvenioUtilizaVan", TJSONTipoCampo::tpBoolean},
    {"Conta", TJSONTipoCampo::tpInteger},
    {"ConvenioDensidaDeRemessa", TJSONTipoCampo::tpInteger},
    {"ConvenioApiId", TJSONTipoCampo::tpString},
    {"ConvenioApiKey", TJSONTipoCampo::tpString},
    {"ConvenioApiSecret", TJSONTipoCampo::tpString},
    {"ConvenioEstacao", TJSONTipoCampo::tpString},
    {"ConvenioNossoNumeroBanco", TJSONTipoCampo::tpBoolean},
};

// Creates a list once. N is deduced from the array, so a new table row needs no count changed. An
// existing list is left untouched and reported as false, which keeps pointers already handed out
// by the accessors valid.
template <size_t N> bool fill(std::unique_ptr<FieldList>& variable, const ColumnField (&rows)[N])
{
    if (variable)
        return false;
    variable = std::make_unique<FieldList>();
    // The row {"VALOR", "TituloValor", tpMoney} becomes an entry with key VALOR whose mapping
    // holds column VALOR, service name TituloValor and type tpMoney.
    for (const ColumnField& row : rows)
        variable->add(QString::fromLatin1(row.column),
                      std::make_unique<TDeDadosParaJSON>(QString::fromLatin1(row.column), QString::fromLatin1(row.api),
                                                         row.type));
    return true;
}

// Follows the same create-once rule for key-only tables: ContaValidacaoAtiva becomes an entry with
// that key and a mapping with two empty names and type tpBoolean.
template <size_t N> bool fill(std::unique_ptr<FieldList>& variable, const KeyOnly (&rows)[N])
{
    if (variable)
        return false;
    variable = std::make_unique<FieldList>();
    for (const KeyOnly& row : rows)
        variable->add(QString::fromLatin1(row.key), std::make_unique<TDeDadosParaJSON>(QString(), QString(), row.type));
    return true;
}

} // namespace

// These five lend a list, and ownership stays with the globals. Each returns null before
// fillFieldLists() and after freeFieldLists(), so callers must allow for null.
const FieldList* ListaCamposTitulo() { return g_titulo.get(); }
const FieldList* ListaCamposImpressao() { return g_impressao.get(); }
const FieldList* ListaCamposCedente() { return g_cedente.get(); }
const FieldList* ListaCamposConta() { return g_conta.get(); }
const FieldList* ListaCamposConvenio() { return g_convenio.get(); }

// A repeated call creates nothing and returns false; after freeFieldLists() the next one builds
// all five again. The globals have no lock, so this must not run beside freeFieldLists() or a
// reader on another thread.
bool fillFieldLists()
{
    // Every list in its turn: none may be skipped because an earlier one already existed.
    bool created = fill(g_titulo, titulo);
    // The call stands left of || because the operator stops at a true left side: with created
    // first, a new title list would keep the other four from being built.
    created = fill(g_impressao, impressao) || created;
    created = fill(g_cedente, cedente) || created;
    created = fill(g_conta, conta) || created;
    created = fill(g_convenio, convenio) || created;
    // True when at least one of the five lists was created by this call, even if others were there
    // already.
    return created;
}

// Leaves all five pointers null, so the lists can be filled anew, and does nothing where a list is
// absent. A pointer obtained earlier from a ListaCampos function must not be used after this call.
void freeFieldLists()
{
    // reset() leaves the variable without a list before the list and its mappings go; freeing a
    // mapping cannot fail, so every one of them goes.
    for (std::unique_ptr<FieldList>* variable : {&g_titulo, &g_impressao, &g_cedente, &g_conta, &g_convenio})
        variable->reset();
}

} // namespace bankslips
