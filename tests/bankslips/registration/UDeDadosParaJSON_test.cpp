// The five lists of the slip-registration field map: their entries, and filling and freeing them.
#include <gtest/gtest.h>

#include <set>

#include "bankslips/registration/UDeDadosParaJSON.h"

namespace {

using bankslips::FieldList;
using bankslips::TDeDadosParaJSON;
using bankslips::TJSONTipoCampo;

// The lists of one test: filled at its start, freed at its end.
class FieldLists : public ::testing::Test {
protected:
    // fillFieldLists returns true only when it really filled the lists, so this also fails when an
    // earlier test left them standing. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override { ASSERT_TRUE(bankslips::fillFieldLists()); }
    // gtest runs this after a failed body too, so one failing test does not leave its lists to the
    // next.
    void TearDown() override { bankslips::freeFieldLists(); }
};

// The traces print these as numbers, from 0 for Titulo to 4 for Convenio.
enum class List { Titulo, Impressao, Cedente, Conta, Convenio };

// Asks the library at the moment of the call, so the result is null whenever the lists are not
// filled. A pointer from here must not be used after freeFieldLists.
const FieldList* list(List which)
{
    switch (which) {
    case List::Titulo: return bankslips::ListaCamposTitulo();
    case List::Impressao: return bankslips::ListaCamposImpressao();
    case List::Cedente: return bankslips::ListaCamposCedente();
    case List::Conta: return bankslips::ListaCamposConta();
    case List::Convenio: return bankslips::ListaCamposConvenio();
    }
    return nullptr;
}

// Kept by hand: a list added to the enumeration is covered by the null checks only when it is
// added here too.
constexpr List allLists[] = {List::Titulo, List::Impressao, List::Cedente, List::Conta, List::Convenio};

TEST(TDeDadosParaJSON, HoldsItsThreeValuesAndTakesNewOnes)
{
    // The size and the numbers behind the names are fixed at compile time, so reordering the
    // enumerators stops the build instead of failing a run.
    static_assert(sizeof(TJSONTipoCampo) == 1);
    static_assert(static_cast<int>(TJSONTipoCampo::tpString) == 0 && static_cast<int>(TJSONTipoCampo::tpNumeric) == 1
                  && static_cast<int>(TJSONTipoCampo::tpInteger) == 2
                  && static_cast<int>(TJSONTipoCampo::tpBoolean) == 3 && static_cast<int>(TJSONTipoCampo::tpDate) == 4
                  && static_cast<int>(TJSONTipoCampo::tpDateTime) == 5
                  && static_cast<int>(TJSONTipoCampo::tpMoney) == 6);
    // All three starting values differ from those set below, so a setter that did nothing, or
    // wrote to another member, would show.
    TDeDadosParaJSON mapping("VALOR", "TituloValor", TJSONTipoCampo::tpMoney);
    EXPECT_EQ(mapping.NomeColunaDataSet(), "VALOR");
    EXPECT_EQ(mapping.NomeColunaAPI(), "TituloValor");
    EXPECT_EQ(mapping.TipoDoCampoJSON(), TJSONTipoCampo::tpMoney);
    mapping.SetNomeColunaDataSet("DATA_VENCIMENTO");
    mapping.SetNomeColunaAPI("TituloDataVencimento");
    mapping.SetTipoDoCampoJSON(TJSONTipoCampo::tpDate);
    EXPECT_EQ(mapping.NomeColunaDataSet(), "DATA_VENCIMENTO");
    EXPECT_EQ(mapping.NomeColunaAPI(), "TituloDataVencimento");
    EXPECT_EQ(mapping.TipoDoCampoJSON(), TJSONTipoCampo::tpDate);
}

// Typed from the service's field tables: each list's first and last entries, the neighbours of
// every run of empty slip keys, and each JSON type the lists use.
struct Sample {
    List list;
    // The lists themselves count from 0: entry 23, VALOR, is read with key(22) and mapping(22).
    int number; // 1-based, as in the tables
    const char* key;
    // Empty for the beneficiary, account and agreement samples, as is the api name: those entries
    // carry their name in the key alone.
    const char* column;
    const char* api;
    TJSONTipoCampo type;
};
constexpr Sample samples[] = {
    {List::Titulo, 1, "LOCAL_PAGAMENTO", "LOCAL_PAGAMENTO", "TituloLocalPagamento", TJSONTipoCampo::tpString},
    {List::Titulo, 8, "ENDERECO_NUMERO_PLUGBOLETO", "ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero",
     TJSONTipoCampo::tpString},
    {List::Titulo, 14, "SacadoEnderecoPais", "SacadoEnderecoPais", "SacadoEnderecoPais", TJSONTipoCampo::tpString},
    {List::Titulo, 23, "VALOR", "VALOR", "TituloValor", TJSONTipoCampo::tpMoney},
    {List::Titulo, 25, "TituloDocEspecie", "TituloDocEspecie", "TituloDocEspecie", TJSONTipoCampo::tpString},
    {List::Titulo, 26, "", "", "TituloCodDesconto", TJSONTipoCampo::tpString},
    {List::Titulo, 27, "DATA_DESCONTO", "DATA_DESCONTO", "TituloDataDesconto", TJSONTipoCampo::tpString},
    {List::Titulo, 28, "DESCONTO", "DESCONTO", "TituloValorDescontoTaxa", TJSONTipoCampo::tpString},
    {List::Titulo, 29, "", "", "TituloCodDesconto2", TJSONTipoCampo::tpString},
    {List::Titulo, 34, "", "", "TituloValorJuros", TJSONTipoCampo::tpString},
    {List::Titulo, 35, "TituloCodigoMulta", "TituloCodigoMulta", "TituloCodigoMulta", TJSONTipoCampo::tpString},
    {List::Titulo, 39, "DIAS_PROTESTO", "DIAS_PROTESTO", "TituloPrazoProtesto", TJSONTipoCampo::tpString},
    {List::Titulo, 40, "", "", "TituloCodBaixaDevolucao", TJSONTipoCampo::tpString},
    {List::Titulo, 58, "", "", "TituloTipoCobranca", TJSONTipoCampo::tpString},
    {List::Impressao, 1, "TIPO_IMPRESSAO_PLUGBOLETO", "TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao",
     TJSONTipoCampo::tpInteger},
    {List::Cedente, 1, "CedenteRazaoSocial", "", "", TJSONTipoCampo::tpString},
    {List::Cedente, 9, "CedenteEnderecoCidadeIBGE", "", "", TJSONTipoCampo::tpString},
    {List::Cedente, 11, "CedenteEmail", "", "", TJSONTipoCampo::tpString},
    {List::Conta, 1, "ContaCodigoBanco", "", "", TJSONTipoCampo::tpString},
    {List::Conta, 9, "ContaValidacaoAtiva", "", "", TJSONTipoCampo::tpBoolean},
    {List::Conta, 10, "ContaImpressaoAtualizada", "", "", TJSONTipoCampo::tpBoolean},
    {List::Convenio, 1, "ConvenioNumero", "", "", TJSONTipoCampo::tpString},
    {List::Convenio, 6, "ConvenioReiniciarDiariamente", "", "", TJSONTipoCampo::tpBoolean},
    {List::Convenio, 9, "Conta", "", "", TJSONTipoCampo::tpInteger},
    {List::Convenio, 10, "ConvenioDensidaDeRemessa", "", "", TJSONTipoCampo::tpInteger},
    {List::Convenio, 13, "ConvenioApiSecret", "", "", TJSONTipoCampo::tpString},
    {List::Convenio, 15, "ConvenioNossoNumeroBanco", "", "", TJSONTipoCampo::tpBoolean},
};

TEST_F(FieldLists, SampleEntriesStandAsTheServiceNamesThem)
{
    for (const Sample& s : samples) {
        // Names the list and entry in every failure below, as the expectations are the same for
        // all samples.
        SCOPED_TRACE(testing::Message() << "list " << static_cast<int>(s.list) << " entry " << s.number);
        const FieldList* l = list(s.list);
        ASSERT_NE(l, nullptr);
        // Guards the index: entry 58 of a list of 58 reads index 57, while a shorter list ends the
        // test here instead of being read past its end.
        ASSERT_LE(s.number, l->count());
        EXPECT_EQ(l->key(s.number - 1), QString::fromLatin1(s.key));
        EXPECT_EQ(l->mapping(s.number - 1).NomeColunaDataSet(), QString::fromLatin1(s.column));
        EXPECT_EQ(l->mapping(s.number - 1).NomeColunaAPI(), QString::fromLatin1(s.api));
        EXPECT_EQ(l->mapping(s.number - 1).TipoDoCampoJSON(), s.type);
    }
}

// The samples check chosen entries; this test walks every entry of the four longer lists for the
// rules they share, so a slip between two samples is caught as well.
TEST_F(FieldLists, CountsAndTheShapeOfEachList)
{
    EXPECT_EQ(bankslips::ListaCamposTitulo()->count(), 58);
    EXPECT_EQ(bankslips::ListaCamposImpressao()->count(), 1);
    EXPECT_EQ(bankslips::ListaCamposCedente()->count(), 11);
    EXPECT_EQ(bankslips::ListaCamposConta()->count(), 10);
    EXPECT_EQ(bankslips::ListaCamposConvenio()->count(), 15);

    // The slip list: keyed by its column, 26 keys empty, no other key twice, one amount.
    const FieldList& titulo = *bankslips::ListaCamposTitulo();
    int empty = 0;
    // Holds the non-empty keys seen so far. insert() gives false in its second member for a key
    // already there, which is how a duplicate is found. Empty keys are counted apart, since they
    // do repeat: 58 entries with 26 empty leave 32 that must differ.
    std::set<QString> keys;
    // Gathers names rather than a count, so that a failure prints which fields are amounts.
    std::vector<QString> money;
    for (int i = 0; i < titulo.count(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(titulo.key(i), titulo.mapping(i).NomeColunaDataSet());
        // An entry with an empty key still has to name its field on the service's side, as entry
        // 26 does with TituloCodDesconto.
        EXPECT_FALSE(titulo.mapping(i).NomeColunaAPI().isEmpty());
        if (titulo.key(i).isEmpty())
            ++empty;
        else
            EXPECT_TRUE(keys.insert(titulo.key(i)).second) << titulo.key(i).toStdString();
        if (titulo.mapping(i).TipoDoCampoJSON() == TJSONTipoCampo::tpMoney)
            money.push_back(titulo.mapping(i).NomeColunaAPI());
        else
            EXPECT_EQ(titulo.mapping(i).TipoDoCampoJSON(), TJSONTipoCampo::tpString);
    }
    EXPECT_EQ(empty, 26);
    EXPECT_EQ(money, std::vector<QString>{"TituloValor"});

    // Beneficiary, account and agreement: blank mappings, texts except where listed.
    struct Typed {
        List list;
        // Entry numbers counted from 1, as in the samples. A number in neither set must be a
        // string.
        std::set<int> booleans;
        std::set<int> integers;
    };
    // The beneficiary list is all strings. The account list has booleans at 9 and 10 and eight
    // strings. The agreement list has three booleans, two integers and ten strings.
    const Typed typed[] = {{List::Cedente, {}, {}}, {List::Conta, {9, 10}, {}}, {List::Convenio, {6, 8, 15}, {9, 10}}};
    for (const Typed& t : typed) {
        const FieldList& l = *list(t.list);
        for (int number = 1; number <= l.count(); ++number) {
            SCOPED_TRACE(testing::Message() << "list " << static_cast<int>(t.list) << " entry " << number);
            // The reverse of the slip list: here the key may never be empty, and both names in the
            // mapping must be.
            EXPECT_FALSE(l.key(number - 1).isEmpty());
            EXPECT_TRUE(l.mapping(number - 1).NomeColunaDataSet().isEmpty());
            EXPECT_TRUE(l.mapping(number - 1).NomeColunaAPI().isEmpty());
            // count() on a set is 0 or 1 and serves as a yes or no. Agreement entry 9 is not among
            // the booleans but is among the integers, so tpInteger is expected; entry 1 is in
            // neither and falls through to tpString.
            const TJSONTipoCampo expected = t.booleans.count(number) ? TJSONTipoCampo::tpBoolean
                : t.integers.count(number)                           ? TJSONTipoCampo::tpInteger
                                                                     : TJSONTipoCampo::tpString;
            EXPECT_EQ(l.mapping(number - 1).TipoDoCampoJSON(), expected);
        }
    }
}

TEST_F(FieldLists, FillingAgainAddsNothingAndFreeingEndsThemAll)
{
    // Kept to compare addresses: a second fill that rebuilt the list would most likely show
    // another one.
    const FieldList* titulo = bankslips::ListaCamposTitulo();
    // False reports that the lists were already there and nothing was done.
    EXPECT_FALSE(bankslips::fillFieldLists());
    EXPECT_EQ(bankslips::ListaCamposTitulo(), titulo);
    // A second fill that appended would give 116 here.
    EXPECT_EQ(titulo->count(), 58);
    EXPECT_EQ(bankslips::ListaCamposConvenio()->count(), 15);

    // From here on titulo dangles, so the lists are fetched anew below.
    bankslips::freeFieldLists();
    for (List which : allLists)
        EXPECT_EQ(list(which), nullptr);
    bankslips::freeFieldLists(); // nothing left to free: skipped

    // Filled once more, whole again (the fixture frees them at the end).
    ASSERT_TRUE(bankslips::fillFieldLists());
    // Every count is checked again because a fill after freeing has to rebuild all five lists, not
    // just the first.
    EXPECT_EQ(bankslips::ListaCamposTitulo()->count(), 58);
    EXPECT_EQ(bankslips::ListaCamposImpressao()->count(), 1);
    EXPECT_EQ(bankslips::ListaCamposCedente()->count(), 11);
    EXPECT_EQ(bankslips::ListaCamposConta()->count(), 10);
    EXPECT_EQ(bankslips::ListaCamposConvenio()->count(), 15);
    // Index 22 is entry 23, the one amount, so the content came back in its old order too.
    EXPECT_EQ(bankslips::ListaCamposTitulo()->mapping(22).NomeColunaAPI(), "TituloValor");
}

// A plain TEST, without the fixture that fills the lists. It holds in whatever order the tests run
// because the fixture frees what it filled. The accessors must give null here, not an empty list.
TEST(FieldListsOutsideStartUp, AreNoLists)
{
    for (List which : allLists)
        EXPECT_EQ(list(which), nullptr);
}

} // namespace
