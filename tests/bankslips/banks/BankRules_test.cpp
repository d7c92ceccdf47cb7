// The rules of the 28 banks: our-number check digits and free fields (published vectors and the
// rule tables worked out apart), names, file hooks, and the display texts of the printed slip.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>

#include "bankslips/SlipChecker.h"
#include "bankslips/banks/BankRules.h"
#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/FieldText.h"
#include "bankslips/core/TqxTitulo.h"
#include "platform/core/Errors.h"
#include "tests/support/MessageOf.h"

using namespace bankslips;

namespace {

// Every test needs the bank rules in the registry before it looks up a code, so the tests share
// this fixture. The registry is one process-wide instance, and the rules stay in it from test to
// test.
class BankRules : public ::testing::Test {
protected:
    // GoogleTest runs this static hook once, before the first test of the suite, not before each
    // test. Running it again would do no harm: the order test below calls registerBankRules() a
    // second time and expects the same list.
    static void SetUpTestSuite() { registerBankRules(); }
};

using Campos = std::map<std::string, std::string>;

// One slip: the common values, then the row's own.
void fill(TqxTitulo& t, const char* banco, const Campos& proprios)
{
    // This map must hold every key read below, because the reads use at(), which throws on an
    // absent key. Cta and CC share the value 12345 but have the digits 7 and 6, so the expected
    // texts show which pair a bank uses: 237 prints 0012345-6 and 275 prints 0012345-7.
    Campos f = {{"Ag", "0057"},   {"DAg", "1"},      {"Posto", "02"},     {"Cta", "12345"},    {"DCta", "7"},
                {"CC", "12345"},  {"DCC", "6"},      {"Conv", "1234567"}, {"CEB", "87654321"}, {"BC", ""},
                {"AgC", ""},      {"TpC", "01"},     {"NrC", "1234567"},  {"DgC", "8"},        {"NN", "12345678"},
                {"Cart", "09"},   {"Parc", "1"},     {"DJ", "3456"},      {"CR", "1"},         {"C7", "0"},
                {"Uso", " USO "}, {"TpConta", "CC"}, {"IDB", "0"},        {"NNRP", "0"},       {"Esp", "edRecibo"}};
    // The row's values replace the defaults, so this must run before the first read. A key spelled
    // wrongly in a row is simply added to the map and never read; the row then runs with the
    // default value and no error.
    for (const auto& [k, v] : proprios)
        f[k] = v;
    // The lambda holds the map by reference and so sees the overrides made above. An unknown key
    // throws std::out_of_range instead of yielding an empty text.
    const auto q = [&f](const char* k) { return QString::fromStdString(f.at(k)); };
    // A reference into the title's own account: what is written through c is what the bank rules
    // later read from t.
    TqxContaBancaria& c = t.Cedente().ContaBancaria();
    c.Banco().setCodigo(QString::fromLatin1(banco));
    c.CodigoAgencia = q("Ag");
    c.DigitoAgencia = q("DAg");
    c.PostoAgencia = q("Posto");
    c.NumeroConta = q("Cta");
    c.DigitoConta = q("DCta");
    // Empty means no correspondent bank. Bank 237 changes its our-number with it: 422 turns
    // 12345678 into 26123456789, while 229, 707 and 999 leave it as it was.
    c.BancoCorrespondente = q("BC");
    c.CodigoAgenciaCorrespondente = q("AgC");
    c.TipoContrato = q("TpC");
    c.NumeroContrato = q("NrC");
    c.DigitoContrato = q("DgC");
    t.Cedente().CodigoCedente = q("CC");
    t.Cedente().DigitoCodigoCedente = q("DCC");
    t.Cedente().CodigoConvenio = q("Conv");
    t.Cedente().CodigoEmpresaBanco = q("CEB");
    t.Cedente().Cedente7posicoes = f.at("C7") == "1";
    // The default has a blank on both sides so that the slip texts show how a bank treats it: 707
    // keeps " USO ", 001 trims it to "USO", and 748 trims it and fills with zeros to "0000USO".
    c.UsoBanco = q("Uso");
    c.TipoConta = q("TpConta");
    // The numeric switches go through std::stoi, which throws when a row gives a text that does
    // not start with a number. With 1 here, bank 001 prints 00000000012345678-9; with 0 it leaves
    // out the "-9".
    c.ImprimirDigitoBoleto = std::stoi(f.at("IDB"));
    // With 1, bank 237 prints the our-number 12345678901 as 009/1234/5678901-0, with the portfolio
    // made three wide, in place of its usual 09/00012345678-8 form.
    c.NossoNumeroRegraPadrao = std::stoi(f.at("NNRP"));
    // Rows are maps of text, so the species travels by name and is turned into the enum here. A
    // row that uses another species needs an entry in this map first, or at() throws.
    const std::map<std::string, TEspecieDocumento> especies = {{"edRecibo", edRecibo},
                                                               {"edDuplicataMercantil", edDuplicataMercantil},
                                                               {"edAluguel", edAluguel},
                                                               {"edNotaPromissoriaRural", edNotaPromissoriaRural}};
    t.EspecieDocumento = especies.at(f.at("Esp"));
    t.NossoNumero = q("NN");
    t.Carteira = q("Cart");
    t.Parcela = q("Parc");
    // The text goes into the free field of 399 without registration, whose expected value ends in
    // 3456 and then a 2.
    t.DataJuliana = q("DJ");
    // Registration changes the free field: 748 starts with 1 and ends in 1 when registered, and
    // starts with 3 and ends in 5 when not.
    t.CobrancaRegistrada = std::stoi(f.at("CR"));
    // Due date, document date and amount are fixed, not taken from today, so the barcodes come out
    // the same on any day. Due date and amount sit in the first 19 positions, ahead of the free
    // field that the rows compare.
    t.DataVencimento = core::EncodeDate(2026, 12, 14);
    // The year matters to bank 237 with correspondent 422: it puts "26" in front of the
    // our-number.
    t.DataDocumento = core::EncodeDate(2026, 3, 5);
    t.ValorDocumento = Currency::fromCents(12345);
}

// One row of the digit and free-field table. campos needs to hold just what differs from the
// defaults in fill.
struct Linha {
    const char* nome;
    const char* banco;
    Campos campos;
    // Text, not a number: bank 237 can give "P" and bank 021 gives the two digits 91.
    const char* digito;
    // The 25 digits that close the barcode. For 237 without a correspondent,
    // 0057090001234567800123450 reads as agency 0057, portfolio 09, our-number 00012345678,
    // account 0012345 and a final 0.
    const char* campoLivre;
};

} // namespace

// Published vectors: Itaú 110/12345678 gives 8; Bradesco portfolio 19 our-number 2 gives 8,
// portfolio 09 gives "P" for 2 and 1 for 1; Banestes our-number 1 gives 91, and the key of
// 00000001000123456784021 is 30 (the free field's last two digits). The other rows follow the
// banks' rule tables, worked out apart from this code.
TEST_F(BankRules, DigitoECampoLivre)
{
    // Where a bank has several layouts, it has a row for each. In 001 the length of the agreement
    // decides: with 1234567 the field is 000000, the our-number seventeen wide and portfolio 09;
    // with 123456 it is the our-number eleven wide, agency 0057, account 00012345 and portfolio
    // 09. A change to one layout should move its own row and leave its neighbours alone.
    const Linha linhas[] = {
        {"707 família A", "707", {{"Cart", "109"}, {"NN", "1234567890"}}, "4", "0057109123456712345678904"},
        {"237 sem correspondente", "237", {}, "8", "0057090001234567800123450"},
        {"237 manual carteira 19 NN 2", "237", {{"Cart", "19"}, {"NN", "2"}}, "8", "0057190000000000200123450"},
        {"237 manual carteira 09 NN 2 dá P", "237", {{"Cart", "09"}, {"NN", "2"}}, "P", "0057090000000000200123450"},
        {"237 manual carteira 09 NN 1", "237", {{"Cart", "09"}, {"NN", "1"}}, "1", "0057090000000000100123450"},
        {"237 correspondente 229", "237", {{"BC", "229"}}, "8", "0057090001234567800123450"},
        {"237 correspondente 707", "237", {{"BC", "707"}}, "8", "0057090001234567800123450"},
        {"237 correspondente 320", "237", {{"BC", "320"}, {"AgC", "45"}}, "3", "0057090001234567800123450"},
        {"237 correspondente 422", "237", {{"BC", "422"}}, "7", "0057092612345678900123450"},
        {"237 outro correspondente", "237", {{"BC", "999"}}, "8", "0057090001234567800123450"},
        {"001 convênio de 7", "001", {}, "9", "0000000000000001234567809"},
        {"001 convênio de 6", "001", {{"Conv", "123456"}}, "9", "0001234567800570001234509"},
        {"004", "004", {{"NN", "1234567"}}, "9", "0057001234571234567909000"},
        {"275", "275", {{"NN", "123456789012"}}, "0", "0057001234570123456789012"},
        {"356", "356", {{"NN", "123456789012"}}, "0", "0057001234500123456789012"},
        {"033 nosso número curto", "033", {{"NN", "1234567"}, {"Cart", "101"}}, "9", "9001234500000123456790101"},
        {"033 nosso número longo", "033", {{"NN", "123456789012"}, {"Cart", "101"}}, "3", "9001234512345678901230101"},
        {"341 manual Itaú", "341", {{"Cart", "110"}, {"NN", "12345678"}}, "8", "1101234567880057123457000"},
        {"341 exemplo", "341", {{"Cart", "109"}, {"NN", "12345678"}}, "0", "1091234567800057123457000"},
        {"453", "453", {{"NN", "1234567"}}, "9", "0057011234567812345679000"},
        {"422", "422", {}, "9", "7000570001234561234567892"},
        {"399 registrado", "399", {{"NN", "1234567890"}}, "3", "1234567890300571234507001"},
        {"399 registrado, dígito 7", "399", {{"NN", "1234567890"}, {"DCta", "7"}}, "3", "1234567890300571234507001"},
        {"399 correspondente 637", "399", {{"NN", "1234567890"}, {"BC", "637"}}, "3", "1234567890300570123457001"},
        {"399 sem registro", "399", {{"CR", "0"}, {"NN", "1234567890123"}}, "0", "0012345000123456789034562"},
        {"479", "479", {}, "9", "0000123450000001234567898"},
        {"409", "409", {{"NN", "1234567890"}, {"Cart", "1"}}, "0", "0426121400571123456789007"},
        {"347", "347", {{"NN", "123456"}}, "5", "0057001234560000000123456"},
        {"653", "653", {}, "2", "3000012345678876543210000"},
        {"745", "745", {{"Cart", "112"}, {"NN", "12345678901"}}, "0", "3112001234567123456789010"},
        {"748 registrado", "748", {{"Cart", "1"}, {"NN", "21200003"}}, "4", "1121200003400570212345101"},
        {"748 sem registro", "748", {{"Cart", "1"}, {"NN", "21200003"}, {"CR", "0"}}, "4", "3121200003400570212345105"},
        {"748 beneficiário 00000",
         "748",
         {{"Cart", "1"}, {"NN", "21200003"}, {"CC", "00000"}},
         "4",
         "1121200003400570212345101"},
        {"756 parcela 1", "756", {{"Cart", "1"}, {"NN", "1234567"}, {"Parc", "1"}}, "0", "1005701012345612345670001"},
        {"104 sem Cedente7posicoes", "104", {{"NN", "14000000000000123"}}, "1", "0123456000100040000001230"},
        {"104 com Cedente7posicoes",
         "104",
         {{"NN", "14000000000000123"}, {"C7", "1"}, {"CC", "1234567"}},
         "1",
         "1234567000100040000001231"},
        {"246", "246", {{"Cart", "109"}, {"NN", "1234567890"}}, "4", "0057109123456712345678904"},
        {"212", "212", {{"Cart", "109"}, {"NN", "1234567890"}}, "4", "0057109123456712345678904"},
        {"643", "643", {{"Cart", "109"}, {"NN", "1234567890"}}, "4", "0057109123456712345678904"},
        {"224", "224", {{"Cart", "109"}, {"NN", "1234567890"}}, "4", "0057109123456712345678904"},
        {"021 nosso número 1",
         "021",
         {{"NN", "1"}, {"Cta", "1234567"}, {"DCta", "8"}},
         "91",
         "0000000100012345678402130"},
        {"604", "604", {{"Cart", "109"}, {"NN", "1234567890"}}, "4", "0057109123456712345678904"},
        {"329", "329", {}, "8", "0057090001234567800123450"},
        {"457", "457", {}, "8", "0057090001234567800123450"},
        {"094", "094", {{"CC", "123456789012"}, {"NN", "1234567890"}}, "4", "1234567890121234567890093"},
    };
    for (const Linha& l : linhas) {
        // Adds the row's name to each failure message below. The EXPECT checks do not stop the
        // loop, so one run can report several rows.
        SCOPED_TRACE(l.nome);
        // A new title for each row, since the rules also write to it (ChaveASBACE, for one) and a
        // leftover could hide a fault in the next row.
        TqxTitulo t;
        fill(t, l.banco, l.campos);
        EXPECT_EQ(t.CalcularDigitoNossoNumero().toStdString(), l.digito);
        const auto barcode = t.CodigoBarra();
        // A bank barcode has 44 positions: bank 3, currency 1, check digit 1, due-date factor 4
        // and amount 10 make 19, so position 19, counted from zero, is where the free field
        // starts.
        EXPECT_EQ(barcode->Codigo.mid(19).toStdString(), l.campoLivre);
        // A correspondent may change the digit and the free field but not the bank in front: the
        // 237 rows with BC 320 or 422 still start with 237.
        EXPECT_EQ(barcode->Codigo.left(3).toStdString(), l.banco);
        slipchecker::verify(barcode->Codigo.toStdString(), barcode->LinhaDigitavel().toStdString());
        // Bank 021 leaves its whole free field here: 00000001, account and digit 00012345678, then
        // 4, 021 and the check digits 30. For the other banks it must stay empty. It is read after
        // both calculations have run.
        EXPECT_EQ(t.ChaveASBACE.toStdString(), std::string(l.banco) == "021" ? l.campoLivre : "");
    }
}

TEST_F(BankRules, NomesERegistroNaOrdem)
{
    // The sequence of the rows is itself an expected value, as the registry is compared with it
    // below. The names must match to the character, including the leading blank of 212.
    const std::pair<const char*, const char*> nomes[] = {
        {"707", "DAYCOVAL"},
        {"237", "BRADESCO S.A."},
        {"001", "Banco do Brasil SA"},
        {"004", "BANCO DO NORDESTE"},
        {"275", "Banco Real S.A."},
        {"356", "Banco Real ABN AMRO"},
        {"033", "Santander"},
        {"341", "Banco Itaú S.A."},
        {"453", "BANCO RURAL"},
        {"422", "Banco Safra"},
        {"399", "HSBC"},
        {"479", "Bank Boston"},
        {"409", "UNIBANCO"},
        {"347", "SUDAMERIS"},
        {"653", "Banco Indusval S. A. - Voiter"},
        {"745", "CITIBANK"},
        {"748", "SICREDI"},
        {"756", "SICOOB"},
        {"104", "Caixa Econ. Federal"},
        {"246", "ABC do Brasil"},
        {"212", " Banco Original S/A"},
        {"643", "Banco Pine S/A"},
        {"224", "BANCO FIBRA"},
        {"021", "BANESTES"},
        {"604", "BANCO INDUSTRIAL DO BRASIL"},
        {"329", "QI SCD"},
        {"457", "UY3"},
        {"094", "Banco FINAXIS"},
    };
    QStringList order;
    for (const auto& [codigo, nome] : nomes) {
        SCOPED_TRACE(codigo);
        // A bank object alone, with no title or account around it: the code is enough to find the
        // name.
        TqxBanco banco;
        banco.setCodigo(QString::fromLatin1(codigo));
        EXPECT_EQ(banco.Nome().toStdString(), nome);
        order << QStringLiteral("TqxBanco") + QString::fromLatin1(codigo);
    }
    // QStringList equality depends on order, so a bank added, removed or moved in the registration
    // needs the same change in the table above.
    EXPECT_EQ(BankRegistry::instance().ClassNames(), order);
    registerBankRules(); // again: nothing changes
    // If the second registration appended its classes again, the list would grow from 28 names to
    // 56 and this would fail.
    EXPECT_EQ(BankRegistry::instance().ClassNames(), order);
}

namespace {

using testing_support::messageOf;

using GerarRemessa = GerarRemessaHook;
using LerRetorno = LerRetornoHook;

} // namespace

TEST_F(BankRules, ArquivosIndisponiveisOuSemEfeito)
{
    // The collection comes with the CNAB files; these hooks never touch it.
    alignas(std::max_align_t) unsigned char storage[64] = {};
    TqxCobranca& cobranca = *reinterpret_cast<TqxCobranca*>(storage);
    QStringList linhas{"linha"};
    // The lookup goes by bank code to the hook of the given type. The two texts in braces are for
    // a lookup that finds no class or no hook; no expected message below contains them, so a
    // failed lookup cannot pass for a bank's own refusal.
    const auto remessa = [&](const char* codigo) {
        return Dispatch<GerarRemessa>(QString::fromLatin1(codigo), u"GerarRemessa", {"sem classe", "sem hook"},
                                      cobranca, linhas);
    };
    const auto retorno = [&](const char* codigo) {
        return Dispatch<LerRetorno>(QString::fromLatin1(codigo), u"LerRetorno", {"sem classe", "sem hook"}, cobranca,
                                    linhas);
    };
    // The two blanks after the hyphen are right: one belongs to the message and the other starts
    // the name of 212.
    EXPECT_EQ(messageOf([&] { remessa("212"); }),
              "Geração de arquivo remessa não está disponível para o banco 212 -  Banco Original S/A");
    EXPECT_EQ(messageOf([&] { retorno("212"); }),
              "Processamento de arquivo retorno não está disponível para o banco 212 -  Banco Original S/A");
    EXPECT_EQ(messageOf([&] { remessa("001"); }),
              "Geração de arquivo remessa não está disponível para o banco 001 - Banco do Brasil SA");
    EXPECT_EQ(messageOf([&] { retorno("001"); }),
              "Processamento de arquivo retorno não está disponível para o banco 001 - Banco do Brasil SA");
    // The banks whose files do nothing write no remittance and refuse a return, which they cannot read.
    const std::pair<const char*, const char*> semEfeito[] = {
        {"707", "DAYCOVAL"}, {"237", "BRADESCO S.A."}, {"748", "SICREDI"}, {"756", "SICOOB"},
        {"224", "BANCO FIBRA"}, {"329", "QI SCD"},   {"457", "UY3"},     {"094", "Banco FINAXIS"},
    };
    for (const auto& [codigo, nome] : semEfeito) {
        SCOPED_TRACE(codigo);
        // The call is not wrapped in messageOf, so the hook has to return false without throwing;
        // an exception here would end the test.
        EXPECT_FALSE(remessa(codigo));
        EXPECT_EQ(messageOf([&] { retorno(codigo); }),
                  std::string("Processamento de arquivo retorno não está disponível para o banco ") + codigo + " - "
                      + nome);
        // Checked after both hooks have run. The list is shared by all the banks in the loop, so a
        // line written by one would still be there for the next.
        EXPECT_EQ(linhas, QStringList{"linha"});
    }
}

TEST_F(BankRules, RecusaDeLarguraNomeiaOCampoEOBanco)
{
    // Runs the bank's slip texts and throws them away, as just the refusal matters here. It has
    // the same signature as the other calls in the table, so it can serve as a chamar.
    const auto formatar = [](TqxTitulo& t) {
        QString a, n, c, e, u;
        Dispatch<FormatarBoletoHook>(t.Cedente().ContaBancaria().Banco().Codigo(), u"FormatarBoleto",
                                     {"sem classe", "sem hook"}, t, a, n, c, e, u);
    };
    const struct {
        const char* nome;
        const char* banco;
        Campos campos;
        // The way into the rule. Slip texts, our-number digit and barcode each fit fields to a
        // width on their own, and the refusal has to name field and bank from all three.
        std::function<void(TqxTitulo&)> chamar;
        const char* mensagem;
    } casos[] = {
        {"341 beneficiary code on the slip",
         "341",
         {{"CC", "1234567"}},
         formatar,
         "O valor 1234567 não cabe no campo de 5 posições (campo Cedente.CodigoCedente, banco 341 - Banco Itaú S.A.)"},
        {"341 our-number in its digit",
         "341",
         {{"NN", "123456789"}},
         [](TqxTitulo& t) { t.CalcularDigitoNossoNumero(); },
         "O valor 123456789 não cabe no campo de 8 posições (campo NossoNumero, banco 341 - Banco Itaú S.A.)"},
        {"341 account in the barcode",
         "341",
         {{"Cta", "1234567"}},
         [](TqxTitulo& t) { t.CodigoBarra(); },
         "O valor 1234567 não cabe no campo de 5 posições (campo Cedente.ContaBancaria.NumeroConta, banco 341 - "
         "Banco Itaú S.A.)"},
        {"237 portfolio in the barcode",
         "237",
         {{"Cart", "123"}},
         [](TqxTitulo& t) { t.CodigoBarra(); },
         "O valor 123 não cabe no campo de 2 posições (campo Carteira, banco 237 - BRADESCO S.A.)"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        TqxTitulo t;
        fill(t, k.banco, k.campos);
        // The whole message is compared, so the value, the width, the field path and the bank name
        // are all fixed. In the second case 123456789 has nine digits for a field of eight.
        EXPECT_EQ(messageOf([&] { k.chamar(t); }), k.mensagem);
    }
    // Outside a bank's rule the refusal says only what it always said.
    EXPECT_EQ(messageOf([] { AjustarCampo(QStringLiteral("1234567"), 5, false, u'0'); }),
              "O valor 1234567 não cabe no campo de 5 posições");
}

TEST_F(BankRules, Banco229NaoERemapeado)
{
    // 229 is accepted as a correspondent of 237 in the table above, but as a slip's own bank it
    // must be refused and not quietly served by another bank's rules. The name lookup and the slip
    // calculations refuse with different messages.
    TqxTitulo t;
    fill(t, "229", {});
    EXPECT_EQ(messageOf([&] { t.Cedente().ContaBancaria().Banco().Nome(); }), "O banco 229 não está disponível");
    EXPECT_EQ(messageOf([&] { t.CalcularDigitoNossoNumero(); }), "Os boletos para o banco 229 não estão disponíveis");
    EXPECT_EQ(messageOf([&] { t.CodigoBarra(); }), "Os boletos para o banco 229 não estão disponíveis");
}

TEST_F(BankRules, Correspondente422GuardaOAnoDoDocumento)
{
    // The title is given a pointer to this clock, so the clock is declared first and outlives the
    // title.
    core::FixedClock clock(core::EncodeDate(2026, 12, 31));
    TqxTitulo t;
    fill(t, "237", {{"BC", "422"}});
    t.setRelogio(&clock);
    // Taken while clock and document date both say 2026. These two values are the reference for
    // the calls made after the clock has moved.
    const QString digito = t.CalcularDigitoNossoNumero(), codigo = t.CodigoBarra()->Codigo;
    // Position 25 is the 19 leading positions plus agency (4) and portfolio (2), where the
    // our-number starts; its first two digits are the year.
    EXPECT_EQ(codigo.mid(25, 2).toStdString(), "26");
    // One day later but a new year. If the rule took its year from the clock, the our-number would
    // start with 27 and both comparisons below would fail, and a slip printed again would no
    // longer match the first one.
    clock.set(core::EncodeDate(2027, 1, 1));
    EXPECT_EQ(t.CalcularDigitoNossoNumero(), digito);
    EXPECT_EQ(t.CodigoBarra()->Codigo, codigo);
    // Without a document date the clock's year serves.
    t.DataDocumento = core::TDateTime();
    // The clock already stands in 2027 and the date is now blank, so 27 can come only from the
    // clock.
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(25, 2).toStdString(), "27");
}

TEST_F(BankRules, Sicoob756ParcelaADireita)
{
    // The instalment is filled with zeros on the left to three places: "1" gives 001 and "12"
    // gives 012, while "001" is already full and stays. The first entry spells out std::pair
    // because the list's type is deduced from it.
    for (const auto& [parcela, fim] : {std::pair{"1", "001"}, {"12", "012"}, {"001", "001"}}) {
        SCOPED_TRACE(parcela);
        TqxTitulo t;
        fill(t, "756", {{"Cart", "1"}, {"NN", "1234567"}, {"Parc", parcela}});
        // The free field ends the barcode and the instalment ends the free field, so the last
        // three digits are enough.
        EXPECT_EQ(t.CodigoBarra()->Codigo.right(3).toStdString(), fim);
    }
}

namespace {

// One row of the slip-text table.
struct Textos {
    const char* nome;
    const char* banco;
    Campos campos;
    // Same order as the output arguments of the FormatarBoleto hook, so index i here belongs to
    // texts[i] in the test.
    std::array<const char*, 5> esperados; // agency/code, our-number, portfolio, species, bank use
};

} // namespace

// The five texts of the printed slip. The caller passes "a" to "e": what a bank does not write
// stays as it was.
TEST_F(BankRules, TextosDoBoleto)
{
    // A single letter and an empty text mean different things. "c" for 399 says the portfolio was
    // never written, while "" for its species says the bank wrote an empty text over the "d".
    // Likewise 745 leaves "d" for a receipt but writes "DM" for a duplicata.
    const Textos linhas[] = {
        {"707",
         "707",
         {{"Cart", "109"}, {"NN", "1234567890"}},
         {"0057-1/0012345-6", "00571/109/1234567890-4", "109", "DM", " USO "}},
        {"237 sem correspondente", "237", {}, {"0057-1/0012345-6", "09/00012345678-8", "09", "DM", " USO "}},
        {"237 regra padrão",
         "237",
         {{"NNRP", "1"}, {"NN", "12345678901"}},
         {"0057-1/0012345-6", "009/1234/5678901-0", "009", "DM", "0000USO"}},
        {"237 correspondente 422", "237", {{"BC", "422"}}, {"0057-1/0012345-6", "09/26123456789-7", "09", "DM", "USO"}},
        {"237 correspondente 422, uso vazio: CIP130",
         "237",
         {{"BC", "422"}, {"Uso", "  "}},
         {"0057-1/0012345-6", "09/26123456789-7", "09", "DM", "CIP130"}},
        {"001 sem dígito", "001", {}, {"0057-1/00012345-6", "00000000012345678", "09", "DM", "USO"}},
        {"001 com dígito", "001", {{"IDB", "1"}}, {"0057-1/00012345-6", "00000000012345678-9", "09", "DM", "USO"}},
        {"004", "004", {{"NN", "1234567"}}, {"0057-1/0012345-6", "1234567-9", "09", "DM", "USO"}},
        {"275",
         "275",
         {{"NN", "123456789012"}, {"Cart", "1"}},
         {"0057/0012345-7", "000123456789012-0", "1", "", "USO"}},
        {"356", "356", {{"NN", "1234567"}}, {"0057/0012345-6", "1234567", "09", "DM", "USO"}},
        {"033", "033", {{"NN", "1234567"}, {"Cart", "101"}}, {"0057/0012345", "1234567-9", "101", "DM", "USO"}},
        {"341", "341", {{"Cart", "109"}}, {"0057/12345-6", "109/12345678-0", "109", "DM", "USO"}},
        {"453", "453", {{"NN", "1234567"}}, {"0057 CC.0012345-7", "1234567-9", "CV", "DM", "0000000USO"}},
        {"422", "422", {}, {"00057/00012345-6", "12345678-9", "09", "DM", "USO"}},
        {"399 registrado", "399", {{"NN", "1234567890"}}, {"0057/12345-07", "1234567890-3", "c", "", "USO"}},
        {"399 sem registro: só a espécie", "399", {{"CR", "0"}, {"NN", "1234567890123"}}, {"a", "b", "c", "", "e"}},
        {"479 nosso número com brancos",
         "479",
         {{"NN", "123"}, {"Cart", "1"}},
         {"0057/12345", "           123-6", "1  ", "DM", "USO"}},
        {"409 agência 12",
         "409",
         {{"NN", "1234567890"}, {"Cart", "1"}, {"Ag", "12"}},
         {"  12-1/012345-6", "1/12345678900/7", "1  ", "DM", "USO"}},
        {"347 recibo", "347", {{"NN", "123456"}}, {"0057.0012345.6", "0000000123456", "09", "05", "USO"}},
        {"347 duplicata",
         "347",
         {{"NN", "123456"}, {"Esp", "edDuplicataMercantil"}},
         {"0057.0012345.6", "0000000123456", "09", "01", "USO"}},
        {"653", "653", {}, {"0057/000012345-6", "12345678", "009", "DM", "USO"}},
        {"745 recibo fica",
         "745",
         {{"Cart", "112"}, {"NN", "1234567890"}},
         {"0057/001234567", "1234567890-0", "c", "d", "USO"}},
        {"745 duplicata",
         "745",
         {{"Cart", "112"}, {"NN", "1234567890"}, {"Esp", "edDuplicataMercantil"}},
         {"0057/001234567", "1234567890-0", "c", "DM", "USO"}},
        {"748", "748", {{"Cart", "1"}, {"NN", "21200003"}}, {"0057.02.12345", "21/200003-4", "001", "DM", "0000USO"}},
        // Made eight wide, as the barcode carries it, before it is split.
        {"748 nosso número curto",
         "748",
         {{"Cart", "1"}, {"NN", " 6999"}},
         {"0057.02.12345", "00/006999-5", "001", "DM", "0000USO"}},
        {"756 sem dígito", "756", {{"Cart", "1"}, {"NN", "1234567"}}, {"0057/0123456", "1234567", "1", "DM", "USO"}},
        {"756 com dígito",
         "756",
         {{"Cart", "1"}, {"NN", "1234567"}, {"IDB", "1"}},
         {"0057/0123456", "1234567-0", "1", "DM", "USO"}},
        {"104 recibo",
         "104",
         {{"NN", "14000000000000123"}},
         {"0057/012345-6", "14000000000000123-1", "09", "RC", "USO"}},
        {"104 aluguel: vazio",
         "104",
         {{"NN", "14000000000000123"}, {"Esp", "edAluguel"}},
         {"0057/012345-6", "14000000000000123-1", "09", "", "USO"}},
        {"104 nota promissória rural",
         "104",
         {{"NN", "14000000000000123"}, {"Esp", "edNotaPromissoriaRural"}},
         {"0057/012345-6", "14000000000000123-1", "09", "NPR", "USO"}},
        {"246",
         "246",
         {{"Cart", "109"}, {"NN", "1234567890"}},
         {"00057/000123456", "00571/109/1234567890-4", "109", "DM", "USO"}},
        {"212",
         "212",
         {{"Cart", "109"}, {"NN", "1234567890"}},
         {"00057/000123456", "00571/109/1234567890-4", "109", "DM", "USO"}},
        {"643",
         "643",
         {{"Cart", "109"}, {"NN", "1234567890"}},
         {"0057/0012345", "0057/109/12345678904", "109", "DM", " USO "}},
        {"224",
         "224",
         {{"Cart", "109"}, {"NN", "1234567890"}},
         {"0057/0000123456", "0057/109/1234567890-4", "109", "DM", " USO "}},
        {"021",
         "021",
         {{"NN", "1"}, {"Cta", "1234567"}, {"DCta", "8"}},
         {"0057/00000012345-6", "00000001-91", "09", "DM", "USO"}},
        {"604",
         "604",
         {{"Cart", "109"}, {"NN", "1234567890"}},
         {"00571/000123456", "00571/109/1234567890-4", "109", "DM", "USO"}},
        {"329", "329", {}, {"0057/0012345-6", "00012345678-8", "009", "DM", "0000USO"}},
        {"457", "457", {}, {"0057-1/0012345-6", "09/00012345678-8", "09", "DM", " USO "}},
        {"094",
         "094",
         {{"CC", "123456789012"}, {"NN", "1234567890"}},
         {"0057-1/123456789012-6", "1234567890-4", "09", "DM", "0000USO"}},
    };
    for (const Textos& l : linhas) {
        SCOPED_TRACE(l.nome);
        TqxTitulo t;
        fill(t, l.banco, l.campos);
        // Set again for every row, so that a text left alone shows its letter and not the previous
        // bank's value.
        QString texts[5] = {"a", "b", "c", "d", "e"};
        Dispatch<FormatarBoletoHook>(t.Cedente().ContaBancaria().Banco().Codigo(), u"FormatarBoleto",
                                     {"sem classe", "sem hook"}, t, texts[0], texts[1], texts[2], texts[3], texts[4]);
        // The index goes into the failure message because the row's name alone does not say which
        // of the five texts differs.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(texts[i].toStdString(), l.esperados[static_cast<std::size_t>(i)]) << "text " << i;
    }
}

TEST_F(BankRules, TextosJaEscritosFicamQuandoODigitoFalha)
{
    TqxTitulo t;
    // 1234567X has eight characters and so fits the field of eight; what stops the rule is the X,
    // which is no digit, and not the width check.
    fill(t, "341", {{"Cart", "109"}, {"NN", "1234567X"}});
    QString texts[5] = {"a", "b", "c", "d", "e"};
    // The macro accepts core::Error or a type derived from it and swallows it, so the strings can
    // be examined afterwards.
    EXPECT_THROW(Dispatch<FormatarBoletoHook>(QStringLiteral("341"), u"FormatarBoleto", {"sem classe", "sem hook"}, t,
                                              texts[0], texts[1], texts[2], texts[3], texts[4]),
                 core::Error);
    // The agency text is written before the digit is calculated and is not rolled back. The
    // our-number text needs the digit, so it still holds its "b". A caller that catches the error
    // is left with a partly filled set of texts.
    EXPECT_EQ(texts[0].toStdString(), "0057/12345-6");
    EXPECT_EQ(texts[1].toStdString(), "b");
}
