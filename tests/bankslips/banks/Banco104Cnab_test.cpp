// Bank 104's files: both remittances checked field by field against position tables written here,
// the real Caixa CNAB240 return and the CNAB400 skeleton read through the collection, the layout
// choice, and the return cases of both readers in one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bankslips/banks/BankRules.h"
#include "bankslips/core/BankRegistry.h"
#include "bankslips/files/TextLines.h"
#include "bankslips/files/TqxCobranca.h"
#include "platform/core/Errors.h"
#include "tests/bankslips/CnabSamples.h"
#include "tests/support/MessageOf.h"

using namespace bankslips;

// Checks the remittance and return files of bank 104 from both ends. For a remittance, fillSlip
// and fillCollection build the collection, GerarRemessa writes it, and expectRecords compares the
// lines with a position table that com has adapted to the case. For a return, the Linha builders
// compose records that reach the reader as lines through Dispatch or as a file through LerRetorno,
// and the test compares slips or the refusal message. SetUpTestSuite registers the bank rules
// before the first test. Written remittances stay on disk between runs.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace
// QString belongs to; the Qt macros name that namespace also when Qt is built with one of its own.
QT_END_NAMESPACE

namespace {

class Banco104Cnab : public ::testing::Test {
protected:
    // Registration runs once, ahead of the first test, because the Dispatch calls look bank "104"
    // up by its code.
    static void SetUpTestSuite() { registerBankRules(); }
};

using testing_support::messageOf;

using testing_support::cnabSample;

// Remittances stay where a person can look at them.
QString outPath(const QString& name)
{
    // The folder lives in the build tree and outlasts the run, so a file of an earlier run may
    // still be there; tests that check that a file is absent or fresh remove it first.
    const QString dir = QStringLiteral(KAVRO_BINARY_DIR "/cnab-out");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

// The slip every remittance starts from: a company beneficiary, a person as payer.
void fillSlip(TqxTitulo& t)
{
    TqxCedente& ced = t.Cedente();
    ced.TipoInscricao = tiPessoaJuridica;
    // Fourteen digits without punctuation; the tables expect them as they are at 19-32 of the file
    // header and with a leading zero in the fifteen places of the lot header.
    ced.NumeroCPFCGC = QStringLiteral("09018380000199");
    ced.CodigoCedente = QStringLiteral("123456");
    ced.Nome = QStringLiteral("Empresa Exemplo Ltda");
    TqxContaBancaria& conta = ced.ContaBancaria();
    conta.Banco().setCodigo(QStringLiteral("104"));
    // Four digits become 01234 in the five places of CNAB240 and stay 1234 in CNAB400, whose table
    // has no place for the digit 5.
    conta.CodigoAgencia = QStringLiteral("1234");
    conta.DigitoAgencia = QStringLiteral("5");
    // Nine digits, fitted to the layout: 000000123456 in the twelve places of CNAB240, 00000123456
    // in the eleven of CNAB400.
    conta.NumeroConta = QStringLiteral("000123456");
    conta.DigitoConta = QStringLiteral("7");
    t.TipoOcorrencia = toRemessaRegistrar;
    // Ten digits; segment P shows them as 09000000123 in eleven places, CNAB400 as they are with a
    // check digit after them.
    t.NossoNumero = QStringLiteral("9000000123");
    t.SeuNumero = QStringLiteral("1234");
    t.Carteira = QStringLiteral("01");
    t.EspecieDocumento = edDuplicataMercantil;
    t.AceiteDocumento = adNao;
    t.EmissaoBoleto = ebBancoReemite;
    t.DataDocumento = core::EncodeDate(2026, 12, 14);
    t.DataVencimento = core::EncodeDate(2026, 12, 31);
    // 1.234,56 in cents; amounts travel without a decimal mark, here as 000000000123456 in segment
    // P.
    t.ValorDocumento = Currency::fromCents(123456);
    // An interest amount without an interest date: 118 shows code 1 and 119-126 stay zeros.
    t.ValorMoraJuros = Currency::fromCents(150);
    // Five days after the due date, which the table expects as code 1 and 05 at 221-223.
    t.DataProtesto = core::EncodeDate(2027, 1, 5);
    // CNAB400 joins the two lines with two blanks, in capitals and without accents: COBRAR JUROS
    // NAO DISPENSAR.
    t.Instrucoes = QStringList{QStringLiteral("Cobrar juros"), QStringLiteral("Não dispensar")};
    TqxPessoa& sac = t.Sacado();
    sac.TipoInscricao = tiPessoaFisica;
    sac.NumeroCPFCGC = QStringLiteral("12345678909");
    sac.Nome = QStringLiteral("José da Silva");
    TqxEndereco& e = sac.Endereco();
    // Street, number and complement share one field, joined by blanks: RUA DAS FLORES 100 APTO 2.
    e.Rua = QStringLiteral("Rua das Flores");
    e.Numero = QStringLiteral("100");
    e.Complemento = QStringLiteral("Apto 2");
    e.Bairro = QStringLiteral("Centro");
    e.CEP = QStringLiteral("01310100");
    e.Cidade = QStringLiteral("São Paulo");
    e.Estado = QStringLiteral("SP");
}

void fillCollection(TqxCobranca& c, TLayoutArquivo layout, int slips = 1)
{
    c.LayoutArquivo = layout;
    c.TipoMovimento = tmRemessa;
    c.NumeroArquivo = 42;
    c.DataArquivo = core::EncodeDateTime(2026, 12, 14, 13, 45, 9);
    for (int i = 0; i < slips; ++i) {
        // Identical slips are added; a test that needs a difference changes one afterwards through
        // Titulos().Items(i).
        TqxTitulo t;
        fillSlip(t);
        c.Titulos().Add(t);
    }
}

// One field of a record: its record index, positions and text (blanks after when shorter).
struct Campo {
    // Zero-based index into the file's lines, while the positions below count from 1.
    int registro;
    // Both ends are included, as in a layout table: 18 to 18 is one column, read with mid(17, 1).
    int de;
    int ate;
    const char* texto;
};
using Tabela = std::vector<Campo>;

// The table with the overrides put in place of the fields of the same positions.
Tabela com(Tabela base, const Tabela& overrides)
{
    // A field matches only when record, start and end all agree, so an override cannot split or
    // merge fields. base is a copy, which leaves the static tables unchanged for the next case.
    for (const Campo& o : overrides) {
        bool found = false;
        for (Campo& c : base)
            if (c.registro == o.registro && c.de == o.de && c.ate == o.ate) {
                // Replaced in its place, since expectRecords needs the fields of a record in
                // column order.
                c = o;
                found = true;
            }
        // An override that matches nothing fails the test; otherwise a mistyped position would
        // quietly leave the base value in force.
        EXPECT_TRUE(found) << "override " << o.registro << ":" << o.de << "-" << o.ate << " has no field";
    }
    return base;
}

// Every field where the table says; the table of each record must cover all of it, in order.
void expectRecords(const QStringList& lines, const Tabela& table, int width)
{
    // Column at which the next field of each record must start; a record's first field must start
    // at 1.
    std::map<int, int> next;
    for (const Campo& c : table) {
        // Fatal here means leaving this helper only; the calling test goes on with its next
        // statement.
        ASSERT_LT(c.registro, lines.size());
        const QString& line = lines[c.registro];
        ASSERT_EQ(line.size(), width) << "record " << c.registro;
        const int expectedFrom = next.count(c.registro) ? next[c.registro] : 1;
        // With 1-3 read, the next field must start at 4. Setting next afterwards from this field's
        // own end reports a gap once instead of for every later field.
        EXPECT_EQ(c.de, expectedFrom) << "table gap in record " << c.registro;
        next[c.registro] = c.ate + 1;
        // leftJustified pads but does not cut, so a table text longer than its field can never
        // match and shows up as a failure.
        const QString want = QString::fromUtf8(c.texto).leftJustified(c.ate - c.de + 1, u' ');
        EXPECT_EQ(line.mid(c.de - 1, c.ate - c.de + 1), want)
            << "record " << c.registro << " at " << c.de << "-" << c.ate;
    }
    // The last field must end at the record's width, so next stands at 241 or 401. A record no
    // table row mentions is not seen here, which is why the callers check the number of lines
    // first.
    for (const auto& [registro, after] : next)
        EXPECT_EQ(after, width + 1) << "table of record " << registro << " ends early";
}

// ---- CNAB240 remittance ------------------------------------------------------------------------

const Tabela& remessa240()
{
    // Expected file of the slip from fillSlip, six records. The digit at 72 comes from
    // 01234000000123456 with weights 2 to 9 from the right, starting over after 9: the products
    // add up to 147, 147 modulo 11 is 4, and 11 - 4 gives 7. An empty text stands for a field of
    // blanks. The other cases reuse this table through com, so a change here reaches them all.
    static const Tabela t = {
        // file header
        {0, 1, 3, "104"},
        {0, 4, 7, "0000"},
        {0, 8, 8, "0"},
        {0, 9, 17, ""},
        {0, 18, 18, "2"},
        {0, 19, 32, "09018380000199"},
        {0, 33, 48, "0000000000123456"},
        {0, 49, 52, ""},
        {0, 53, 57, "01234"},
        {0, 58, 58, "5"},
        {0, 59, 70, "000000123456"},
        {0, 71, 71, "7"},
        {0, 72, 72, "7"}, // modulo 11 of 01234 000000123456
        {0, 73, 102, "EMPRESA EXEMPLO LTDA"},
        {0, 103, 132, "CAIXA ECONOMICA FEDERAL"},
        {0, 133, 142, ""},
        {0, 143, 143, "1"},
        {0, 144, 151, "14122026"},
        {0, 152, 157, "134509"},
        {0, 158, 163, "000042"},
        {0, 164, 166, "030"},
        {0, 167, 171, "00000"},
        {0, 172, 191, ""},
        {0, 192, 211, ""},
        {0, 212, 240, ""},
        // lot header
        {1, 1, 3, "104"},
        {1, 4, 7, "0001"},
        {1, 8, 8, "1"},
        {1, 9, 9, "R"},
        {1, 10, 11, "01"},
        {1, 12, 13, "00"},
        {1, 14, 16, "020"},
        {1, 17, 17, ""},
        {1, 18, 18, "2"},
        {1, 19, 33, "009018380000199"},
        {1, 34, 49, "0000000000123456"},
        {1, 50, 53, ""},
        {1, 54, 58, "01234"},
        {1, 59, 59, "5"},
        {1, 60, 71, "000000123456"},
        {1, 72, 72, "7"},
        {1, 73, 73, "7"},
        {1, 74, 103, "EMPRESA EXEMPLO LTDA"},
        {1, 104, 183, ""},
        {1, 184, 191, "00000042"},
        {1, 192, 199, "14122026"},
        {1, 200, 240, ""},
        // segment P
        {2, 1, 3, "104"},
        {2, 4, 7, "0001"},
        {2, 8, 8, "3"},
        {2, 9, 13, "00001"},
        {2, 14, 14, "P"},
        {2, 15, 15, ""},
        {2, 16, 17, "01"},
        {2, 18, 22, "01234"},
        {2, 23, 23, "5"},
        {2, 24, 35, "000000123456"},
        {2, 36, 36, "7"},
        {2, 37, 37, "7"},
        {2, 38, 46, ""},
        {2, 47, 57, "09000000123"},
        {2, 58, 60, "111"},
        {2, 61, 61, "4"},
        {2, 62, 62, "1"},
        {2, 63, 73, "00000001234"},
        {2, 74, 77, ""},
        {2, 78, 85, "31122026"},
        {2, 86, 100, "000000000123456"},
        {2, 101, 105, "00000"},
        {2, 106, 106, ""},
        {2, 107, 108, "02"},
        {2, 109, 109, "N"},
        {2, 110, 117, "14122026"},
        {2, 118, 118, "1"},
        {2, 119, 126, "00000000"},
        {2, 127, 141, "000000000000150"},
        {2, 142, 142, "0"},
        {2, 143, 150, "00000000"},
        {2, 151, 165, "000000000000000"},
        {2, 166, 180, "000000000000000"},
        {2, 181, 195, "000000000000000"},
        {2, 196, 220, "1234"},
        {2, 221, 221, "1"},
        {2, 222, 223, "05"},
        {2, 224, 224, "2"},
        {2, 225, 227, "000"},
        {2, 228, 229, "09"},
        {2, 230, 240, ""},
        // segment Q
        {3, 1, 3, "104"},
        {3, 4, 7, "0001"},
        {3, 8, 8, "3"},
        {3, 9, 13, "00002"},
        {3, 14, 14, "Q"},
        {3, 15, 15, ""},
        {3, 16, 17, "01"},
        {3, 18, 18, "1"},
        {3, 19, 33, "000012345678909"},
        {3, 34, 73, "JOSE DA SILVA"},
        {3, 74, 113, "RUA DAS FLORES 100 APTO 2"},
        {3, 114, 128, "CENTRO"},
        {3, 129, 136, "01310100"},
        {3, 137, 151, "SAO PAULO"},
        {3, 152, 153, "SP"},
        {3, 154, 154, "0"},
        {3, 155, 169, "000000000000000"},
        {3, 170, 240, ""},
        // lot trailer
        {4, 1, 3, "104"},
        {4, 4, 7, "0001"},
        {4, 8, 8, "5"},
        {4, 9, 17, ""},
        {4, 18, 23, "000004"},
        {4, 24, 46, "00000000000000000000000"},
        {4, 47, 69, ""},
        {4, 70, 92, "00000000000000000000000"},
        {4, 93, 240, ""},
        // file trailer
        {5, 1, 3, "104"},
        {5, 4, 7, "9999"},
        {5, 8, 8, "9"},
        {5, 9, 17, ""},
        {5, 18, 23, "000001"},
        {5, 24, 29, "000006"},
        {5, 30, 240, ""},
    };
    return t;
}

// The structure any CNAB240 remittance of one lot of P and Q segments (R segments allowed) must
// have, whoever wrote it: kinds, sequences, movement code, dates, amounts, species and counts.
void expectStructure240(const QStringList& lines, const QString& movimento)
{
    // File header, lot header, one P, one Q and the two trailers are the least a file can have;
    // the indexes below rely on it.
    ASSERT_GE(lines.size(), 6);
    // Takes positions as the layout counts them, from 1 and with both ends included.
    const auto at = [](const QString& l, int de, int ate) { return l.mid(de - 1, ate - de + 1); };
    // The test for emptiness is needed because all_of is true for an empty range.
    const auto digits = [](const QString& s) {
        return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
    };
    // A calendar day, or zeros for none.
    const auto date = [&](const QString& s) {
        // Day, month, year: 31122026 becomes QDate(2026, 12, 31), and 31022026 is refused as no
        // calendar day. Testing the digits first keeps toInt from turning letters into 0.
        return digits(s)
            && (s == QString(8, u'0') || QDate(s.mid(4).toInt(), s.mid(2, 2).toInt(), s.left(2).toInt()).isValid());
    };
    EXPECT_EQ(at(lines[0], 8, 8), u"0");
    EXPECT_EQ(at(lines[1], 8, 8), u"1");
    // One running number for the whole lot: it goes on over P, Q and R and does not start again
    // with the next slip.
    int sequence = 0;
    int pSegments = 0;
    // Skips the two headers and stops before the two trailers; with six lines only 2 and 3 are
    // visited.
    for (qsizetype i = 2; i + 2 < lines.size(); ++i) {
        const QString& l = lines[i];
        SCOPED_TRACE("record " + std::to_string(i + 1));
        ASSERT_EQ(l.size(), 240);
        EXPECT_EQ(at(l, 1, 3), u"104");
        EXPECT_EQ(at(l, 4, 7), u"0001");
        EXPECT_EQ(at(l, 8, 8), u"3");
        EXPECT_EQ(at(l, 9, 13).toInt(), ++sequence);
        // Segments of one slip and all slips must carry the same movement code, so a lot with
        // mixed movements does not fit this helper.
        EXPECT_EQ(at(l, 16, 17), movimento);
        const QString segment = at(l, 14, 14);
        if (segment == u"P") {
            ++pSegments;
            EXPECT_TRUE(date(at(l, 78, 85))) << at(l, 78, 85).toStdString();
            EXPECT_TRUE(digits(at(l, 86, 100)));
            EXPECT_TRUE(digits(at(l, 107, 108)));
            EXPECT_TRUE(date(at(l, 110, 117))) << at(l, 110, 117).toStdString();
        } else if (segment == u"Q") {
            // i starts at 2, so the previous line exists; for a first segment it is the lot
            // header, so a lot that opens with Q fails.
            EXPECT_EQ(at(lines[i - 1], 14, 14), u"P") << "a Q follows its P";
            EXPECT_TRUE(digits(at(l, 19, 33)));
        } else {
            EXPECT_EQ(segment, u"R");
        }
    }
    EXPECT_GE(pSegments, 1);
    const QString& lot = lines[lines.size() - 2];
    const QString& file = lines.back();
    EXPECT_EQ(at(lot, 8, 8), u"5");
    // The lot counts its own header and trailer but not those of the file: six lines give 4, ten
    // give 8.
    EXPECT_EQ(at(lot, 18, 23).toInt(), lines.size() - 2);
    EXPECT_EQ(at(file, 4, 8), u"99999");
    EXPECT_EQ(at(file, 18, 23), u"000001");
    EXPECT_EQ(at(file, 24, 29).toInt(), lines.size());
}

struct Remessa240Case {
    const char* nome;
    // Changes the collection or its only slip before the file is written; esperado lists just the
    // fields that differ from remessa240().
    std::function<void(TqxCobranca&, TqxTitulo&)> ajuste;
    Tabela esperado;
};

TEST_F(Banco104Cnab, Remessa240PorPosicao)
{
    // The first case changes nothing and so proves the base table itself; the others state only
    // their differences.
    const std::vector<Remessa240Case> cases = {
        {"um-titulo", [](TqxCobranca&, TqxTitulo&) {}, {}},
        {"teste",
         [](TqxCobranca& c, TqxTitulo&) { c.TipoMovimento = tmRemessaTeste; },
         {{0, 192, 211, "REMESSA-TESTE"}}},
        // No interest whatever its date; a protest on the due date; a write-off 10 days after; a
        // discount with its date; the bank prints; a file date without time; "31" twice.
        {"sem-juros",
         [](TqxCobranca& c, TqxTitulo& t) {
             c.DataArquivo = core::EncodeDate(2026, 12, 14);
             t.ValorMoraJuros = Currency();
             t.DataMoraJuros = core::EncodeDate(2027, 1, 1);
             // A protest date equal to the due date leaves zero days, expected as code 3 and 00 at
             // 221-223.
             t.DataProtesto = t.DataVencimento;
             // 10/01/2027 is ten days after 31/12/2026: code 1 and 010 at 224-227.
             t.DataBaixa = core::EncodeDate(2027, 1, 10);
             t.ValorDesconto = Currency::fromCents(200);
             t.DataDesconto = core::EncodeDate(2026, 12, 20);
             t.EmissaoBoleto = ebBancoEmite;
             // This occurrence and the one of the next case both go out as 31, in P and in Q.
             t.TipoOcorrencia = toRemessaDispensarJuros;
         },
         {{0, 152, 157, "000000"},
          {2, 16, 17, "31"},
          {3, 16, 17, "31"},
          {2, 61, 61, "1"},
          {2, 62, 62, "1"},
          {2, 118, 118, "4"},
          {2, 119, 126, "00000000"},
          {2, 127, 141, "000000000000000"},
          {2, 142, 142, "1"},
          {2, 143, 150, "20122026"},
          {2, 151, 165, "000000000000200"},
          {2, 221, 221, "3"},
          {2, 222, 223, "00"},
          {2, 224, 224, "1"},
          {2, 225, 227, "010"}}},
        {"juros-com-data",
         [](TqxCobranca&, TqxTitulo& t) {
             t.DataMoraJuros = core::EncodeDate(2027, 1, 1);
             t.TipoOcorrencia = toRemessaAlterarNomeEnderecoSacado;
             t.EspecieDocumento = edWarrant;
             t.AceiteDocumento = adSim;
             t.EmissaoBoleto = ebBancoNaoReemite;
             // The longest term the two places at 222-223 can hold;
             // RemessasRecusadasNaoGravamArquivo covers 100.
             t.DataProtesto = t.DataVencimento + 99;
             // The same kind gives different digits: 3 for the beneficiary in both headers, 9 for
             // the payer in segment Q.
             t.Cedente().TipoInscricao = tiOutro;
             t.Sacado().TipoInscricao = tiOutro;
             t.DataDocumento = core::TDateTime(); // never set: zeros, not 30/12/1899
         },
         {{0, 18, 18, "3"},
          {1, 18, 18, "3"},
          {2, 16, 17, "31"},
          {3, 16, 17, "31"},
          {2, 61, 61, "5"},
          {2, 62, 62, "2"},
          {2, 107, 108, "99"},
          {2, 109, 109, "A"},
          {2, 110, 117, "00000000"},
          {2, 119, 126, "01012027"},
          {2, 222, 223, "99"},
          {3, 18, 18, "9"}}},
    };
    for (const Remessa240Case& k : cases) {
        SCOPED_TRACE(k.nome);
        TqxCobranca c;
        fillCollection(c, laCNAB240);
        k.ajuste(c, c.Titulos().Items(0));
        c.NomeArquivo = outPath(QStringLiteral("104-cnab240-%1.rem").arg(QString::fromLatin1(k.nome)));
        // Without this a leftover of an earlier run could stand in for a file that was not
        // written.
        QFile::remove(c.NomeArquivo);
        ASSERT_TRUE(c.GerarRemessa());
        const QStringList lines = loadLines(c.NomeArquivo);
        // Must hold before lines[2] is read below, and it also rules out records the table does
        // not know.
        ASSERT_EQ(lines.size(), 6);
        expectRecords(lines, com(remessa240(), k.esperado), 240);
        // The movement code is taken from the file's first P, since the table comparison has
        // already fixed its value; what this adds is the general structure rules on the same
        // lines.
        expectStructure240(lines, lines[2].mid(15, 2));
    }
}

TEST_F(Banco104Cnab, Remessa240DeVariosTitulosEOArquivoDeOutroPrograma)
{
    TqxCobranca c;
    fillCollection(c, laCNAB240, 3);
    // Only the last slip gets another due date, so 28022027 in the seventh record proves that
    // slips keep their order.
    c.Titulos().Items(2).DataVencimento = core::EncodeDate(2027, 2, 28);
    c.NomeArquivo = outPath(QStringLiteral("104-cnab240-tres-titulos.rem"));
    ASSERT_TRUE(c.GerarRemessa());
    const QStringList lines = loadLines(c.NomeArquivo);
    ASSERT_EQ(lines.size(), 10);
    expectStructure240(lines, QStringLiteral("01"));
    // The third slip starts at index 2 + 2 * 2 = 6 and carries segment numbers 5 and 6.
    EXPECT_EQ(lines[6].mid(8, 6), u"00005P");
    EXPECT_EQ(lines[7].mid(8, 6), u"00006Q");
    EXPECT_EQ(lines[6].mid(77, 8), u"28022027");
    EXPECT_EQ(lines[8].mid(17, 6), u"000008");
    EXPECT_EQ(lines[9].mid(23, 6), u"000010");
    // CR LF after every record, the last one too.
    QFile f(c.NomeArquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 240 columns and CR LF make 242 bytes per record, 2420 for the ten.
    EXPECT_EQ(f.size(), 10 * 242);
    EXPECT_TRUE(f.readAll().endsWith("\r\n"));

    // Another program's remittance has the same structure where the layout puts it.
    if (!QFile::exists(cnabSample("104-cnab240-remessa-libgen.rem")))
        GTEST_SKIP() << "no reference files";
    const QStringList libgen = loadLines(cnabSample("104-cnab240-remessa-libgen.rem"));
    // Seven records leave three segments between headers and trailers, so this file has one beyond
    // a P and Q pair; expectStructure240 accepts an R there.
    ASSERT_EQ(libgen.size(), 7);
    expectStructure240(libgen, QStringLiteral("01"));
    EXPECT_EQ(libgen[2].mid(77, 8), u"14072015");
    EXPECT_EQ(libgen[2].mid(85, 15), u"000000000019990");
    EXPECT_EQ(libgen[2].mid(106, 2), u"99");
    EXPECT_EQ(libgen[2].mid(109, 8), u"14072015");
}

// ---- CNAB400 remittance ------------------------------------------------------------------------

const Tabela& remessa400()
{
    // Expected header and first detail of fillSlip's slip; the test copies the detail for the
    // other slips and adds the trailer. The digit at 73 comes from 9000000123 filled to 17 digits
    // with weights 2 to 9 from the right: 6 + 6 + 4 + 27 = 43, 43 modulo 11 is 10, and 11 - 10
    // gives 1.
    static const Tabela t = {
        // header
        {0, 1, 11, "01REMESSA01"},
        {0, 12, 26, "COBRANCA"},
        {0, 27, 30, "1234"},
        {0, 31, 41, "00000123456"},
        {0, 42, 42, "7"},
        {0, 43, 46, ""},
        {0, 47, 76, "EMPRESA EXEMPLO LTDA"},
        {0, 77, 79, "104"},
        {0, 80, 94, "C ECON FEDERAL"},
        {0, 95, 100, "141226"},
        {0, 101, 389, ""},
        {0, 390, 394, "34567"},
        {0, 395, 400, "000001"},
        // the first detail
        {1, 1, 1, "1"},
        {1, 2, 3, "02"},
        {1, 4, 17, "09018380000199"},
        {1, 18, 21, "1234"},
        {1, 22, 32, "00000123456"},
        {1, 33, 33, "7"},
        {1, 34, 35, ""},
        {1, 36, 37, "00"},
        {1, 38, 62, "1234"},
        {1, 63, 72, "9000000123"},
        {1, 73, 73, "1"}, // modulo 11 of the our-number in 17 digits
        {1, 74, 76, ""},
        {1, 77, 106, "COBRAR JUROS  NAO DISPENSAR"},
        {1, 107, 108, "01"},
        {1, 109, 110, "01"},
        {1, 111, 120, "1234"},
        {1, 121, 126, "311226"},
        {1, 127, 139, "0000000123456"},
        {1, 140, 142, "104"},
        {1, 143, 147, "00000"},
        {1, 148, 149, "09"},
        {1, 150, 150, "N"},
        {1, 151, 156, "141226"},
        {1, 157, 160, ""},
        {1, 161, 218, "0000000000000000000000000000000000000000000000000000000000"},
        {1, 219, 220, "01"},
        {1, 221, 234, "00012345678909"},
        {1, 235, 274, "JOSE DA SILVA"},
        {1, 275, 314, "RUA DAS FLORES 100 APTO 2"},
        {1, 315, 326, "CENTRO"},
        {1, 327, 334, "01310100"},
        {1, 335, 349, "SAO PAULO"},
        {1, 350, 351, "SP"},
        {1, 352, 367, "0000000000000000"},
        {1, 368, 389, ""},
        {1, 390, 391, "00"},
        {1, 392, 393, "00"},
        {1, 394, 394, "1"},
        {1, 395, 400, "000002"},
    };
    return t;
}

TEST_F(Banco104Cnab, Remessa400PorPosicao)
{
    TqxCobranca c;
    fillCollection(c, laCNAB400, 3);
    // Seven digits for the five places at 390-394: the last five, 34567, are expected.
    c.NumeroArquivo = 1234567;
    TqxTitulo& segundo = c.Titulos().Items(1);
    // One value feeds two fields, 38-62 and 111-120, so both need an override.
    segundo.SeuNumero = QStringLiteral("NF-778/1");
    // The text is cut at the thirty places of 77-106: APOS O VENCIMENTO COBRAR MULTA fills them
    // exactly, and neither the rest nor the second line shows.
    segundo.Instrucoes = QStringList{QStringLiteral("Após o vencimento cobrar multa de 2%"), QStringLiteral("x")};
    segundo.EspecieDocumento = edFatura; // neither species nor amounts go to this layout
    segundo.ValorDesconto = Currency::fromCents(500);
    TqxTitulo& terceiro = c.Titulos().Items(2);
    terceiro.Instrucoes.clear();
    // A company as payer gives 02 at 219-220; tiOutro as beneficiary gives 03 at 2-3.
    terceiro.Sacado().TipoInscricao = tiPessoaJuridica;
    terceiro.Cedente().TipoInscricao = tiOutro;
    terceiro.DataDocumento = core::TDateTime(); // never set: zeros, not 30/12/99
    c.NomeArquivo = outPath(QStringLiteral("104-cnab400-tres-titulos.rem"));
    QFile::remove(c.NomeArquivo);
    ASSERT_TRUE(c.GerarRemessa());
    const QStringList lines = loadLines(c.NomeArquivo);
    ASSERT_EQ(lines.size(), 5);

    // Copied, because the static table serves as the source of the loop below; pushing into the
    // vector being walked would invalidate its iterators.
    Tabela table = remessa400();
    // The other details differ from the first only where their slips do.
    for (const Campo& f : remessa400())
        if (f.registro == 1) {
            // The copied details still say 000002 at 395-400, so the overrides must give the
            // sequence numbers 000003 and 000004.
            table.push_back({2, f.de, f.ate, f.texto});
            table.push_back({3, f.de, f.ate, f.texto});
        }
    // The trailer is record 4 here: its number at 395-400 is that of the line, 000005.
    table.push_back({4, 1, 1, "9"});
    table.push_back({4, 2, 394, ""});
    table.push_back({4, 395, 400, "000005"});
    expectRecords(lines,
                  com(table,
                      {{2, 38, 62, "NF-778/1"},
                       {2, 77, 106, "APOS O VENCIMENTO COBRAR MULTA"},
                       {2, 111, 120, "NF-778/1"},
                       {2, 395, 400, "000003"},
                       {3, 2, 3, "03"},
                       {3, 77, 106, ""},
                       {3, 151, 156, "000000"},
                       {3, 219, 220, "02"},
                       {3, 395, 400, "000004"}}),
                  400);
}

// ---- Remittance refusals ----------------------------------------------------------------------

struct RecusaCase {
    const char* nome;
    TLayoutArquivo layout;
    std::function<void(TqxCobranca&)> ajuste;
    // Compared whole, so it also pins which slip the message names.
    const char* mensagem;
};

TEST_F(Banco104Cnab, RemessasRecusadasNaoGravamArquivo)
{
    // The explicit return type matters: plain auto would drop the reference and the cases would
    // change a copy.
    const auto titulo = [](TqxCobranca& c, int i) -> TqxTitulo& { return c.Titulos().Items(i); };
    // Cases that alter slip 1 leave slip 0 good, so they also show that no file with the first
    // slip alone is written.
    const std::vector<RecusaCase> cases = {
        // A write-off sent as "01" would register the slip once more.
        {"400-baixa", laCNAB400, [&](TqxCobranca& c) { titulo(c, 1).TipoOcorrencia = toRemessaBaixar; },
         "Ocorrência inválida em remessa - Nosso número: 9000000123 / Seu número: 1234"},
        {"400-outro-banco", laCNAB400,
         [&](TqxCobranca& c) { titulo(c, 1).Cedente().ContaBancaria().Banco().setCodigo(QStringLiteral("341")); },
         "Titulo não pertence ao banco 104 - Caixa Econ. Federal"},
        {"240-outro-banco", laCNAB240,
         [&](TqxCobranca& c) {
             // Its own our-number tells the second slip from the first in the message, where both
             // otherwise carry 9000000123.
             titulo(c, 1).NossoNumero = QStringLiteral("555");
             titulo(c, 1).Cedente().ContaBancaria().Banco().setCodigo(QStringLiteral("341"));
         },
         "O título (Nosso Número: 555) não pertence ao banco 104 (Caixa Econ. Federal)"},
        {"240-debito", laCNAB240, [&](TqxCobranca& c) { titulo(c, 1).TipoOcorrencia = toRemessaDebitarEmConta; },
         "Ocorrência inválida em remessa - Nosso número: 9000000123 / Seu número: 1234"},
        {"240-emissao", laCNAB240, [&](TqxCobranca& c) { titulo(c, 0).EmissaoBoleto = static_cast<TEmissaoBoleto>(7); },
         "Identificação inválida de emissão de boleto em remessa - Nosso número: 9000000123 / Seu número: 1234"},
        // 105 days would reach the bank as 5.
        {"240-protesto-105", laCNAB240,
         [&](TqxCobranca& c) { titulo(c, 1).DataProtesto = titulo(c, 1).DataVencimento + 105; },
         "Prazo de protesto inválido em remessa - Nosso número: 9000000123 / Seu número: 1234"},
        {"240-protesto-100", laCNAB240,
         [&](TqxCobranca& c) { titulo(c, 0).DataProtesto = titulo(c, 0).DataVencimento + 100; },
         "Prazo de protesto inválido em remessa - Nosso número: 9000000123 / Seu número: 1234"},
        {"240-baixa-1000", laCNAB240,
         [&](TqxCobranca& c) { titulo(c, 1).DataBaixa = titulo(c, 1).DataVencimento + 1000; },
         "Prazo de baixa inválido em remessa - Nosso número: 9000000123 / Seu número: 1234"},
    };
    for (const RecusaCase& k : cases) {
        SCOPED_TRACE(k.nome);
        TqxCobranca c;
        fillCollection(c, k.layout, 2);
        k.ajuste(c);
        c.NomeArquivo = outPath(QStringLiteral("104-recusada-%1.rem").arg(QString::fromLatin1(k.nome)));
        // Clears the name first, so that the check after the call speaks of this run only.
        QFile::remove(c.NomeArquivo);
        EXPECT_EQ(messageOf([&] { c.GerarRemessa(); }), k.mensagem);
        EXPECT_FALSE(QFile::exists(c.NomeArquivo));
    }

    // A write-off 999 days after the due date still fits.
    TqxCobranca c;
    fillCollection(c, laCNAB240);
    // 999 is the most three places can hold: 224-227 read 1999, code 1 and then the days.
    titulo(c, 0).DataBaixa = titulo(c, 0).DataVencimento + 999;
    c.NomeArquivo = outPath(QStringLiteral("104-cnab240-baixa-999.rem"));
    ASSERT_TRUE(c.GerarRemessa());
    EXPECT_EQ(loadLines(c.NomeArquivo)[2].mid(223, 4), u"1999");

    // Any other layout: no lines, False, and no file.
    TqxCobranca outro;
    // An unknown layout is reported by the return value and not by an exception, both through the
    // collection and through the hook called directly.
    fillCollection(outro, laOutro);
    outro.NomeArquivo = outPath(QStringLiteral("104-outro.rem"));
    QFile::remove(outro.NomeArquivo);
    EXPECT_FALSE(outro.GerarRemessa());
    EXPECT_FALSE(QFile::exists(outro.NomeArquivo));
    QStringList linhas;
    EXPECT_FALSE(
        Dispatch<GerarRemessaHook>(QStringLiteral("104"), u"GerarRemessa", {"sem classe", "sem hook"}, outro, linhas));
    EXPECT_TRUE(linhas.isEmpty());
}

// ---- Returns -----------------------------------------------------------------------------------

// The T and U of the real return, read from the file by the layout's positions apart from the
// reader: our-number 47-56, due date 74-81, amount 82-96, fee 199-213, discount U 33-47.
struct Esperado240 {
    const char* nossoNumero;
    // The year is not kept here; the test adds 2014 for all nine.
    int dia, mes;
    // In cents: 8000 is 80,00 and 125 is 1,25.
    qint64 valor, tarifa, desconto;
};
// In file order, because the test compares by index. The totals of the report follow from these
// rows: eight amounts of 80,00 and one of 480,00, five discounts of 10,00 and one of 60,00, eight
// fees of 1,25 and one of 2,70.
const Esperado240 kRetorno240[] = {
    {"0011136997", 2, 1, 8000, 125, 0},     {"0011138197", 5, 1, 8000, 125, 0},
    {"0011137889", 10, 1, 8000, 125, 1000}, {"0011137125", 10, 1, 8000, 125, 1000},
    {"0000022247", 15, 1, 8000, 125, 1000}, {"0011136916", 10, 1, 8000, 125, 1000},
    {"0011136898", 10, 1, 8000, 125, 0},    {"0000031999", 10, 1, 48000, 125, 6000},
    {"0000030572", 10, 1, 8000, 270, 1000},
};

TEST_F(Banco104Cnab, RetornoReal240PelaColecao)
{
    if (!QFile::exists(cnabSample("104-cnab240-retorno.ret")))
        GTEST_SKIP() << "no reference files";
    TqxCobranca c;
    c.NomeArquivo = cnabSample("104-cnab240-retorno.ret");
    ASSERT_TRUE(c.LerRetorno());
    // Neither layout nor kind was set on c, so these values come from reading the file.
    EXPECT_EQ(c.LayoutArquivo, laCNAB240);
    EXPECT_EQ(c.TipoMovimento, tmRetorno);
    EXPECT_EQ(c.NumeroArquivo, 1622);
    EXPECT_EQ(c.DataArquivo, core::EncodeDate(2014, 1, 6));
    ASSERT_EQ(c.Titulos().Count(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const TqxTitulo& t = c.Titulos().Items(i);
        const Esperado240& e = kRetorno240[i];
        EXPECT_EQ(t.TipoOcorrencia, toRetornoLiquidado);
        EXPECT_EQ(t.NossoNumero, QString::fromLatin1(e.nossoNumero));
        EXPECT_EQ(t.DataVencimento, core::EncodeDate(2014, e.mes, e.dia));
        EXPECT_EQ(t.ValorDocumento, Currency::fromCents(e.valor));
        EXPECT_EQ(t.ValorDespesaCobranca, Currency::fromCents(e.tarifa));
        EXPECT_EQ(t.ValorDesconto, Currency::fromCents(e.desconto));
        EXPECT_EQ(t.ValorMoraJuros, Currency());
        EXPECT_EQ(t.ValorAbatimento, Currency());
        EXPECT_EQ(t.DataCredito, core::EncodeDate(2014, 1, 7));
        // Zeros from the file stay text of eleven zeros and are not turned into an empty string.
        EXPECT_EQ(t.SeuNumero, u"00000000000");
        // The ten columns are kept with their trailing blanks; the slip with the 2,70 fee is the
        // one that starts with 04.
        EXPECT_EQ(t.MotivoRejeicaoComando, e.tarifa == 270 ? u"040101    " : u"020101    ");
        const TqxCedente& ced = t.Cedente();
        EXPECT_EQ(ced.Nome, u"EMPRESA");
        EXPECT_EQ(ced.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(ced.NumeroCPFCGC, u"09018380000199");
        EXPECT_EQ(ced.ContaBancaria().Banco().Codigo(), u"104");
        EXPECT_EQ(ced.ContaBancaria().CodigoAgencia, u"01234");
        EXPECT_EQ(ced.ContaBancaria().DigitoAgencia, u"2");
        EXPECT_EQ(ced.ContaBancaria().NumeroConta, u"043210000000");
        EXPECT_EQ(ced.ContaBancaria().DigitoConta, u"0");
        EXPECT_EQ(t.Sacado().TipoInscricao, tiOutro);
        EXPECT_TRUE(t.Sacado().Nome.isEmpty());
    }

    // The report shows the same: nine settlements, their amounts, fees, discounts and credit date.
    const QStringList r = c.Relatorio();
    EXPECT_TRUE(r.contains(QStringLiteral("Número do arquivo: 1622")));
    EXPECT_TRUE(r.contains(QStringLiteral("Data do arquivo  : 06/01/2014")));
    EXPECT_TRUE(r.contains(QStringLiteral("Layout do arquivo: CNAB240")));
    EXPECT_EQ(r.count(QStringLiteral("Tipo ocorrência  : O título foi liquidado")), 9);
    EXPECT_EQ(r.count(QStringLiteral("Valor documento  : 80,00")), 8);
    EXPECT_EQ(r.count(QStringLiteral("Valor documento  : 480,00")), 1);
    EXPECT_EQ(r.count(QStringLiteral("Despesa cobrança : 1,25")), 8);
    EXPECT_EQ(r.count(QStringLiteral("Despesa cobrança : 2,70")), 1);
    EXPECT_EQ(r.count(QStringLiteral("Valor desconto   : 10,00")), 5);
    EXPECT_EQ(r.count(QStringLiteral("Valor desconto   : 60,00")), 1);
    EXPECT_EQ(r.count(QStringLiteral("Data crédito     : 07/01/2014")), 9);
    EXPECT_EQ(r.count(QStringLiteral("Valor do crédito : 418,75")), 1); // 480,00 - 1,25 - 60,00
    EXPECT_EQ(r.count(QStringLiteral(" Nome / CNPJ     : EMPRESA / 09.018.380/0001-99")), 9);
}

TEST_F(Banco104Cnab, Retorno400DeEsqueleto)
{
    if (!QFile::exists(cnabSample("104-cnab400-retorno-synthetic.ret")))
        GTEST_SKIP() << "no reference files";
    TqxCobranca c;
    c.NomeArquivo = cnabSample("104-cnab400-retorno-synthetic.ret");
    // First the refusal: the reader goes by the header's words, not by the record width alone.
    EXPECT_EQ(messageOf([&] { c.LerRetorno(); }),
              c.NomeArquivo.toStdString() + " não é um arquivo de retorno de cobrança com layout CNAB400");

    // The same file with the word its header lacks.
    QFile original(c.NomeArquivo);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    // Offset 9 is column 10; ten bytes replace ten, so the columns after them do not move.
    bytes.replace(9, 10, "01COBRANCA");
    // The changed copy goes to a temporary folder, removed with dir, and the shared reference file
    // stays as it is.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("104-cnab400-retorno.ret"));
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // Closing flushes the bytes to disk before LerRetorno opens the file by name.
    out.close();
    c.NomeArquivo = copy;
    ASSERT_TRUE(c.LerRetorno());
    EXPECT_EQ(c.LayoutArquivo, laCNAB400);
    EXPECT_EQ(c.DataArquivo, core::EncodeDate(2016, 10, 20));
    EXPECT_EQ(c.NumeroArquivo, 0);
    ASSERT_EQ(c.Titulos().Count(), 1);
    const TqxTitulo& t = c.Titulos().Items(0);
    EXPECT_EQ(t.ValorDocumento, Currency::fromCents(10000));
    EXPECT_TRUE(t.DataCredito.isNull());
    // Code 000 has no kind of its own in the reader: the slip becomes toRetornoOutrasOcorrencias
    // and the code is kept as reason.
    EXPECT_EQ(t.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(t.MotivoRejeicaoComando, u"000");
    EXPECT_EQ(t.SeuNumero, u"0000000000000000000140000");
    EXPECT_EQ(t.Cedente().ContaBancaria().Banco().Codigo(), u"104");
}

// Records of a return built field by field.
class Linha {
public:
    // All blanks at the full width, so columns no call to at() fills read as empty.
    explicit Linha(int width) : m_text(width, u' ') {}
    Linha& at(int de, const char* text)
    {
        // One character replaces one, so the record keeps its width as long as the text ends
        // inside it; a euro sign counts as one column after fromUtf8.
        const QString t = QString::fromUtf8(text);
        m_text.replace(de - 1, t.size(), t);
        return *this;
    }
    // Lets a chain of at() calls be returned as QString; the text is copied before the temporary
    // Linha ends.
    operator QString() const { return m_text; }

private:
    QString m_text;
};

QString header240(const char* banco = "104", const char* tipo = "2", const char* registro = "0")
{
    // The defaults make a good header of bank 104; each parameter spoils one thing for a refusal
    // case: bank, record type at 8, or the file kind at 143, where 1 means remittance and 2
    // return.
    return Linha(240)
        .at(1, banco)
        .at(4, "0000")
        .at(8, registro)
        .at(18, "1")
        .at(19, "12345678909")
        .at(33, "0000000000654321")
        .at(53, "00057")
        .at(58, "1")
        .at(59, "000000012345")
        .at(71, "7")
        .at(73, "FULANO DE TAL")
        .at(143, tipo);
}
QString lote240(const char* servico = "T01", const char* numero = "00000012", const char* data = "31122026")
{
    // At 1-7 stand bank and lot, at 9-11 what marks the lot as a return; R01 there is refused.
    return Linha(240).at(1, "1040001").at(8, "1").at(9, servico).at(184, numero).at(192, data);
}
QString t240(const char* nn, const char* valor, const char* vencimento = "10012027", const char* ocorrencia = "06")
{
    // Bank, lot 0001 and type 3 open the segment. Callers vary our-number, amount, due date and
    // occurrence; texts must have the field's width, since a shorter one leaves blanks behind it.
    return Linha(240)
        .at(1, "10400013")
        .at(14, "T")
        .at(16, ocorrencia)
        .at(47, nn)
        .at(59, "00000000077")
        .at(74, vencimento)
        .at(82, valor)
        .at(133, "2")
        .at(134, "011222333000181")
        .at(149, "PAGADOR S A")
        .at(199, "000000000000150")
        .at(214, "0000000000");
}
QString u240(const char* desconto, const char* credito = "11012027")
{
    // Amounts other than the discount are filled with zeros because a blank amount is refused as
    // not a number; 00000000 as credit date means none.
    return Linha(240)
        .at(1, "10400013")
        .at(14, "U")
        .at(18, "000000000000000")
        .at(33, desconto)
        .at(48, "000000000000000")
        .at(63, "000000000000000")
        .at(108, "000000000000000")
        .at(123, "000000000000000")
        .at(146, credito);
}
// 0 gives the lot trailer, any other value the file trailer. Their counts stay blank, and the
// cases that read well show that the reader does without them.
QString trailers240(int i) { return i == 0 ? Linha(240).at(1, "10400015") : Linha(240).at(1, "10499999"); }

QString header400(const char* inicio = "02RETORNO01COBRANCA", const char* banco = "104", const char* numero = "00012")
{
    // The file words at 1-19, the bank at 77 and the file number at 390 can be varied; the date
    // 150126 reads as 15/01/2026.
    return Linha(400)
        .at(1, inicio)
        .at(47, "BENEFICIARIO")
        .at(77, banco)
        .at(95, "150126")
        .at(390, numero)
        .at(395, "000001");
}
QString detalhe400(const char* ocorrencia, const char* credito = "160126")
{
    QString d = Linha(400).at(1, "102").at(4, "09018380000199").at(18, "1234").at(22, "00000123456").at(33, "7");
    // Here p counts columns from 1; the replacements below give offsets from 0, so 152 is again
    // column 153, where 123,45 overwrites the zeros.
    for (int p : {153, 176, 215, 228, 241, 267, 280})
        d.replace(p - 1, 13, QStringLiteral("0000000000000"));
    d.replace(152, 13, QStringLiteral("0000000012345"));
    d.replace(62, 10, QStringLiteral("9000000123"));
    d.replace(79, 3, QString::fromLatin1(ocorrencia));
    d.replace(106, 2, QStringLiteral("01"));
    d.replace(293, 6, QString::fromLatin1(credito));
    // Padding to thirty keeps the record at 400 columns; seven characters in place of thirty would
    // shorten it by 23.
    d.replace(324, 30, QStringLiteral("PAGADOR").leftJustified(30, u' '));
    return d;
}
QString trailer400(const char* registros = "000003") { return Linha(400).at(1, "9").at(395, registros); }

struct RetornoCase {
    const char* nome;
    QStringList linhas;
    const char* mensagem; // nullptr: read
    // Runs after a refusal as well as after a good read; nullptr leaves it out.
    std::function<void(const TqxCobranca&)> confere;
};

TEST_F(Banco104Cnab, CasosDeRetorno)
{
    // No such file is written: Dispatch gets the lines themselves, and the name turns up in the
    // messages.
    const QString name = QStringLiteral("retorno.ret");
    const std::vector<RetornoCase> cases = {
        {"T,U,T,U",
         {header240(), lote240(), t240("0000000001", "000000000010000"), u240("000000000000500"),
          t240("0000000002", "000000000020000"), u240("000000000000000", "00000000"), trailers240(0), trailers240(1)},
         nullptr,
         [](const TqxCobranca& c) {
             // Each U completes the T before it, so two pairs give two slips.
             ASSERT_EQ(c.Titulos().Count(), 2);
             EXPECT_EQ(c.NumeroArquivo, 12);
             EXPECT_EQ(c.DataArquivo, core::EncodeDate(2026, 12, 31));
             const TqxTitulo& a = c.Titulos().Items(0);
             const TqxTitulo& b = c.Titulos().Items(1);
             EXPECT_EQ(a.NossoNumero, u"0000000001");
             EXPECT_EQ(a.ValorDesconto, Currency::fromCents(500));
             EXPECT_EQ(a.DataCredito, core::EncodeDate(2027, 1, 11));
             EXPECT_EQ(a.Sacado().Nome, u"PAGADOR S A");
             EXPECT_EQ(a.Sacado().TipoInscricao, tiPessoaJuridica);
             EXPECT_EQ(a.Cedente().TipoInscricao, tiPessoaFisica);
             EXPECT_EQ(a.Cedente().Nome, u"FULANO DE TAL");
             EXPECT_EQ(a.Cedente().CodigoCedente, u"0000000000654321");
             EXPECT_EQ(b.NossoNumero, u"0000000002");
             EXPECT_EQ(b.ValorDocumento, Currency::fromCents(20000));
             EXPECT_EQ(b.ValorDesconto, Currency());
             EXPECT_TRUE(b.DataCredito.isNull()); // zeros: no credit
         }},
        {"T,T,U",
         {header240(), lote240(), t240("0000000001", "000000000010000"), t240("0000000002", "000000000020000"),
          u240("000000000000700"), trailers240(0), trailers240(1)},
         nullptr,
         [](const TqxCobranca& c) {
             // The U belongs to the T directly before it; the first T stands alone as a slip
             // without discount or credit date.
             ASSERT_EQ(c.Titulos().Count(), 2);
             EXPECT_EQ(c.Titulos().Items(0).ValorDesconto, Currency());
             EXPECT_TRUE(c.Titulos().Items(0).DataCredito.isNull());
             EXPECT_EQ(c.Titulos().Items(1).NossoNumero, u"0000000002");
             EXPECT_EQ(c.Titulos().Items(1).ValorDesconto, Currency::fromCents(700));
         }},
        {"T,U,T,T,U",
         {header240(), lote240(), t240("0000000001", "000000000010000"), u240("000000000000500"),
          t240("0000000002", "000000000020000", "00000000", "02"), t240("0000000003", "000000000030000"),
          u240("000000000000700"), trailers240(0), trailers240(1)},
         nullptr,
         [](const TqxCobranca& c) {
             ASSERT_EQ(c.Titulos().Count(), 3);
             // The lone T carries nothing of the pair before it.
             const TqxTitulo& lone = c.Titulos().Items(1);
             EXPECT_EQ(lone.NossoNumero, u"0000000002");
             EXPECT_EQ(lone.TipoOcorrencia, toRetornoRegistroConfirmado);
             EXPECT_TRUE(lone.DataVencimento.isNull());
             EXPECT_EQ(lone.ValorDesconto, Currency());
             EXPECT_TRUE(lone.DataCredito.isNull());
             EXPECT_EQ(c.Titulos().Items(2).ValorDesconto, Currency::fromCents(700));
         }},
        {"U first",
         {header240(), lote240(), u240("000000000000500"), t240("0000000001", "000000000010000"), trailers240(0),
          trailers240(1)},
         "Registro inválido na linha 3 do arquivo retorno.ret: posição 14: \"U\"",
         nullptr},
        {"T,U,U",
         {header240(), lote240(), t240("0000000001", "000000000010000"), u240("000000000000500"),
          u240("000000000000500"), trailers240(0), trailers240(1)},
         "Registro inválido na linha 5 do arquivo retorno.ret: posição 14: \"U\"",
         nullptr},
        {"other records passed over",
         {header240(), lote240(), Linha(240).at(1, "10400013").at(14, "Y"), t240("0000000001", "000000000010000"),
          trailers240(0), trailers240(1)},
         nullptr,
         [](const TqxCobranca& c) { EXPECT_EQ(c.Titulos().Count(), 1); }},
        {"amount not a number",
         {header240(), lote240(), t240("0000000001", "00000000001000X"), u240("000000000000500"), trailers240(0),
          trailers240(1)},
         "Registro inválido na linha 3 do arquivo retorno.ret: posições 82 a 96: \"00000000001000X\"",
         nullptr},
        // The our-number is a number of 10 places (47-56), as the amounts are numbers.
        {"our-number with a letter",
         {header240(), lote240(), t240("X000000001", "000000000010000"), u240("000000000000500"), trailers240(0),
          trailers240(1)},
         "Registro inválido na linha 3 do arquivo retorno.ret: posições 47 a 56: \"X000000001\"",
         nullptr},
        {"our-number with a blank inside",
         {header240(), lote240(), t240("0000000001", "000000000010000"), u240("000000000000500"),
          t240("00 0000002", "000000000010000"), u240("000000000000500"), trailers240(0), trailers240(1)},
         "Registro inválido na linha 5 do arquivo retorno.ret: posições 47 a 56: \"00 0000002\"",
         nullptr},
        {"our-number of blanks",
         {header240(), lote240(), t240("          ", "000000000010000"), u240("000000000000500"), trailers240(0),
          trailers240(1)},
         "Registro inválido na linha 3 do arquivo retorno.ret: posições 47 a 56: \"          \"",
         nullptr},
        {"our-number with the byte 0x80",
         {header240(), lote240(), t240("\u20AC000000001", "000000000010000"), u240("000000000000500"), trailers240(0),
          trailers240(1)},
         "Registro inválido na linha 3 do arquivo retorno.ret: posições 47 a 56: \"\u20AC000000001\"",
         nullptr},
        // Segments T and U are detail records (type 3 at position 8).
        {"a T of record type 7",
         {header240(), lote240(), QString(t240("0000000001", "000000000010000")).replace(7, 1, u'7'),
          u240("000000000000500"), trailers240(0), trailers240(1)},
         "Registro inválido na linha 3 do arquivo retorno.ret: posição 8: \"7\"",
         nullptr},
        {"a U of record type 7",
         {header240(), lote240(), t240("0000000001", "000000000010000"),
          QString(u240("000000000000500")).replace(7, 1, u'7'), trailers240(0), trailers240(1)},
         "Registro inválido na linha 4 do arquivo retorno.ret: posição 8: \"7\"",
         nullptr},
        {"remittance",
         {header240("104", "1"), lote240(), trailers240(0), trailers240(1)},
         "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240",
         nullptr},
        {"another bank 240",
         {header240("341"), lote240(), trailers240(0), trailers240(1)},
         "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal",
         nullptr},
        {"no file header",
         {header240("104", "2", "1"), lote240(), trailers240(0), trailers240(1)},
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240",
         nullptr},
        {"no T01",
         {header240(), lote240("R01"), trailers240(0), trailers240(1)},
         "Este não é um lote de retorno de cobrança",
         nullptr},
        {"099 and 013",
         {header400(), detalhe400("099", "000000"), detalhe400("013"), detalhe400("021"), trailer400("000005")},
         nullptr,
         [](const TqxCobranca& c) {
             EXPECT_EQ(c.LayoutArquivo, laCNAB400);
             EXPECT_EQ(c.NumeroArquivo, 12);
             EXPECT_EQ(c.DataArquivo, core::EncodeDate(2026, 1, 15));
             ASSERT_EQ(c.Titulos().Count(), 3);
             // 099 is a refusal with its own kind, while 013 falls to toRetornoOutrasOcorrencias;
             // both keep their code as reason.
             const TqxTitulo& recusado = c.Titulos().Items(0);
             EXPECT_EQ(recusado.TipoOcorrencia, toRetornoRegistroRecusado);
             EXPECT_EQ(recusado.MotivoRejeicaoComando, u"099");
             EXPECT_TRUE(recusado.DataCredito.isNull());
             EXPECT_EQ(recusado.ValorDocumento, Currency::fromCents(12345));
             EXPECT_EQ(recusado.NossoNumero, u"9000000123");
             EXPECT_EQ(recusado.Cedente().Nome, u"BENEFICIARIO");
             EXPECT_EQ(recusado.Cedente().TipoInscricao, tiPessoaJuridica);
             EXPECT_EQ(recusado.Cedente().ContaBancaria().CodigoAgencia, u"1234");
             EXPECT_EQ(recusado.Carteira, u"01");
             EXPECT_EQ(c.Titulos().Items(1).TipoOcorrencia, toRetornoOutrasOcorrencias);
             EXPECT_EQ(c.Titulos().Items(1).MotivoRejeicaoComando, u"013");
             EXPECT_EQ(c.Titulos().Items(2).TipoOcorrencia, toRetornoLiquidado);
             EXPECT_EQ(c.Titulos().Items(2).DataCredito, core::EncodeDate(2026, 1, 16));
         }},
        {"CNAB400 our-number with a letter",
         {header400(), detalhe400("021"), QString(detalhe400("021")).replace(70, 1, u'X'), trailer400("000004")},
         "Registro inválido na linha 3 do arquivo retorno.ret: posições 63 a 72: \"90000001X3\"",
         nullptr},
        {"credit date not a day",
         {header400(), detalhe400("021", "310226"), trailer400()},
         "Registro inválido na linha 2 do arquivo retorno.ret: posições 294 a 299: \"310226\"",
         nullptr},
        {"400 without COBRANCA",
         {header400("02RETORNO01        "), trailer400(), trailer400()},
         "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB400",
         nullptr},
        {"another bank 400",
         {header400("02RETORNO01COBRANCA", "237"), trailer400(), trailer400()},
         "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal",
         nullptr},
        {"empty", {}, "O retorno está vazio. Não há dados para processar", nullptr},
        {"another width",
         {QString(300, u'0'), QString(300, u'0')},
         "Tamanho de registro inválido: 300",
         [](const TqxCobranca& c) { EXPECT_EQ(c.LayoutArquivo, laOutro); }},
    };
    for (const RetornoCase& k : cases) {
        SCOPED_TRACE(k.nome);
        TqxCobranca c;
        c.NomeArquivo = name;
        // A slip already in the collection: the counts expected after a good read hold only if the
        // reader drops it.
        TqxTitulo stale;
        c.Titulos().Add(stale);
        const auto ler = [&] {
            return Dispatch<LerRetornoHook>(QStringLiteral("104"), u"LerRetorno", {"sem classe", "sem hook"}, c,
                                            k.linhas);
        };
        if (k.mensagem) {
            EXPECT_EQ(messageOf([&] { ler(); }), k.mensagem);
        } else {
            EXPECT_TRUE(ler());
        }
        if (k.confere)
            k.confere(c);
    }
}

// A good return of one slip (our-number 0000000001) read into `c`, before a bad one that must
// leave the collection as it is.
void leRetornoBom(TqxCobranca& c, const QTemporaryDir& dir)
{
    c.NomeArquivo = dir.filePath(QStringLiteral("bom.ret"));
    saveLines({header240(), lote240(), t240("0000000001", "000000000010000"), u240("000000000000500"), trailers240(0),
               trailers240(1)},
              c.NomeArquivo);
    // A failed ASSERT leaves only this function, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(c.LerRetorno());
    ASSERT_EQ(c.Titulos().Count(), 1);
}

TEST_F(Banco104Cnab, RetornoIlegivelNaoMudaAColecao)
{
    QTemporaryDir dir;
    TqxCobranca c;
    ASSERT_NO_FATAL_FAILURE(leRetornoBom(c, dir));

    // The second pair's U has a blank amount: nothing of this file is taken.
    c.NomeArquivo = dir.filePath(QStringLiteral("ruim.ret"));
    saveLines({header240("104"), lote240("T01", "00000099"), t240("0000000007", "000000000070000"),
               u240("000000000000000"), t240("0000000008", "000000000080000"),
               QString(u240("000000000000000")).replace(17, 15, QString(15, u' ')), trailers240(0), trailers240(1)},
              c.NomeArquivo);
    EXPECT_EQ(messageOf([&] { c.LerRetorno(); }),
              "Registro inválido na linha 6 do arquivo " + c.NomeArquivo.toStdString()
                  + ": posições 18 a 32: \"               \"");
    // Still the 12 of the good file: the header of the bad one stands ahead of the damaged line
    // and must not have been kept.
    EXPECT_EQ(c.NumeroArquivo, 12);
    ASSERT_EQ(c.Titulos().Count(), 1);
    EXPECT_EQ(c.Titulos().Items(0).NossoNumero, u"0000000001");
}

// A damaged our-number or a T segment of another record type, in the file's own bytes: the read is
// refused naming line and positions and keeps no slip of the file.
TEST_F(Banco104Cnab, RetornoDanificadoNaoDeixaTitulo)
{
    QTemporaryDir dir;
    TqxCobranca c;
    ASSERT_NO_FATAL_FAILURE(leRetornoBom(c, dir));

    const struct {
        const char* nome;
        int de;
        // Raw bytes, one per column. 0x80 is the euro sign in Windows-1252, hence the sign in the
        // expected message; its literal is split because a hex escape would otherwise swallow the
        // digits after it.
        QByteArray bytes;
        const char* problema;
    } danos[] = {
        {"letter", 47, "X000000008", "posições 47 a 56: \"X000000008\""},
        {"byte 0x80", 47,
         "\x80"
         "000000008",
         "posições 47 a 56: \"\u20AC000000008\""},
        {"blank inside", 47, "00000 0008", "posições 47 a 56: \"00000 0008\""},
        {"blanks", 47, "          ", "posições 47 a 56: \"          \""},
        {"record type 7", 8, "7", "posição 8: \"7\""},
    };
    for (const auto& d : danos) {
        SCOPED_TRACE(d.nome);
        // Built as bytes and not through saveLines, so that 0x80 reaches the file as it is.
        QByteArray t = QString(t240("0000000008", "000000000080000")).toLatin1();
        t.replace(d.de - 1, d.bytes.size(), d.bytes);
        QByteArray bytes;
        for (const QString& linha : {QString(header240()), lote240("T01", "00000099"),
                                     QString(t240("0000000007", "000000000070000")), u240("000000000000000")})
            bytes += linha.toLatin1() + "\r\n";
        bytes += t + "\r\n";
        for (const QString& linha : {u240("000000000000000"), trailers240(0), trailers240(1)})
            bytes += linha.toLatin1() + "\r\n";
        c.NomeArquivo = dir.filePath(QStringLiteral("danificado.ret"));
        QFile f(c.NomeArquivo);
        // The same name is used for all cases; truncating drops the bytes of the one before.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_EQ(messageOf([&] { c.LerRetorno(); }),
                  "Registro inválido na linha 5 do arquivo " + c.NomeArquivo.toStdString() + ": " + d.problema);
        // c goes on from case to case, so this would also show a remnant of an earlier refusal.
        EXPECT_EQ(c.NumeroArquivo, 12);
        ASSERT_EQ(c.Titulos().Count(), 1);
        EXPECT_EQ(c.Titulos().Items(0).NossoNumero, u"0000000001");
    }
}

} // namespace

namespace {

// The code tables of both layouts, as the bank lists them.
TEST_F(Banco104Cnab, TabelasDeCodigos)
{
    const std::vector<std::pair<const char*, TTipoOcorrencia>> ocorrencias400 = {
        {"001", toRetornoRegistroConfirmado},
        {"002", toRetornoBaixado},
        {"023", toRetornoBaixado},
        {"024", toRetornoBaixado},
        {"003", toRetornoAbatimentoConcedido},
        {"004", toRetornoAbatimentoCancelado},
        {"005", toRetornoVencimentoAlterado},
        {"006", toRetornoDadosAlterados},
        {"009", toRetornoDadosAlterados},
        {"012", toRetornoDadosAlterados},
        {"030", toRetornoDadosAlterados},
        {"020", toRetornoTituloEmSer},
        {"021", toRetornoLiquidado},
        {"022", toRetornoLiquidado},
        {"025", toRetornoProtestado},
        {"026", toRetornoEncaminhadoACartorio},
        {"027", toRetornoProtestoSustado},
        {"028", toRetornoProtestoOuSustacaoEstornado},
        {"029", toRetornoProtestoOuSustacaoEstornado},
        {"031", toRetornoDebitoTarifas},
        {"032", toRetornoDebitoTarifas},
        {"033", toRetornoBaixaOuLiquidacaoEstornada},
        {"099", toRetornoRegistroRecusado},
        {"013", toRetornoOutrasOcorrencias},
        {"034", toRetornoOutrasOcorrencias},
    };
    // One detail per code, in table order, so that slip i answers to row i.
    QStringList linhas400{header400()};
    for (const auto& [code, _] : ocorrencias400)
        linhas400 << detalhe400(code);
    // The trailer's own line number: header and 25 details make 26 lines, so it becomes 000027.
    linhas400 << trailer400(QByteArray::number(linhas400.size() + 1).rightJustified(6, '0').constData());

    const std::vector<std::pair<const char*, TTipoOcorrencia>> ocorrencias240 = {
        {"02", toRetornoRegistroConfirmado},
        {"03", toRetornoRegistroRecusado},
        {"30", toRetornoRegistroRecusado},
        {"06", toRetornoLiquidado},
        {"17", toRetornoLiquidado},
        {"09", toRetornoBaixado},
        {"12", toRetornoRecebimentoInstrucaoConcederAbatimento},
        {"13", toRetornoRecebimentoInstrucaoCancelarAbatimento},
        {"14", toRetornoRecebimentoInstrucaoAlterarVencimento},
        {"19", toRetornoRecebimentoInstrucaoProtestar},
        {"20", toRetornoRecebimentoInstrucaoSustarProtesto},
        {"23", toRetornoEncaminhadoACartorio},
        {"24", toRetornoRetiradoDeCartorio},
        {"25", toRetornoProtestado},
        {"26", toRetornoComandoRecusado},
        {"27", toRetornoRecebimentoInstrucaoAlterarDados},
        {"28", toRetornoDebitoTarifas},
        {"36", toRetornoRecebimentoInstrucaoConcederDesconto},
        {"37", toRetornoRecebimentoInstrucaoCancelarDesconto},
        {"43", toRetornoProtestoOuSustacaoEstornado},
        {"44", toRetornoBaixaOuLiquidacaoEstornada},
        {"45", toRetornoDadosAlterados},
        {"01", toRetornoOutrasOcorrencias},
        {"99", toRetornoOutrasOcorrencias},
    };
    QStringList linhas240{header240(), lote240()};
    // T segments without a U, each read as a slip of its own; equal our-numbers are not merged, as
    // the count check confirms.
    for (const auto& [code, _] : ocorrencias240)
        linhas240 << t240("0000000001", "000000000010000", "10012027", code);
    linhas240 << trailers240(0) << trailers240(1);

    // The address of the table tells which set of lines belongs to it, so both layouts share one
    // reading and one check.
    for (const auto* table : {&ocorrencias400, &ocorrencias240}) {
        const QStringList& linhas = table == &ocorrencias400 ? linhas400 : linhas240;
        TqxCobranca c;
        ASSERT_TRUE(
            Dispatch<LerRetornoHook>(QStringLiteral("104"), u"LerRetorno", {"sem classe", "sem hook"}, c, linhas));
        ASSERT_EQ(c.Titulos().Count(), static_cast<int>(table->size()));
        for (std::size_t i = 0; i < table->size(); ++i)
            EXPECT_EQ(c.Titulos().Items(static_cast<int>(i)).TipoOcorrencia, (*table)[i].second)
                << "code " << (*table)[i].first;
    }

    // Species of segment P at 107-108.
    const std::vector<std::pair<TEspecieDocumento, const char*>> especies = {
        {edCheque, "01"},
        {edDuplicataMercantil, "02"},
        {edDuplicataMercantialIndicacao, "03"},
        {edDuplicataServico, "04"},
        {edDuplicataServicoIndicacao, "05"},
        {edDuplicataRural, "06"},
        {edLetraCambio, "07"},
        {edNotaCreditoComercial, "08"},
        {edNotaCreditoExportacao, "09"},
        {edNotaCreditoIndustrial, "10"},
        {edNotaCreditoRural, "11"},
        {edNotaPromissoria, "12"},
        {edNotaPromissoriaRural, "13"},
        {edTriplicataMercantil, "14"},
        {edTriplicataServico, "15"},
        {edNotaSeguro, "16"},
        {edRecibo, "17"},
        {edFatura, "18"},
        {edNotaDebito, "19"},
        {edApoliceSeguro, "20"},
        {edMensalidadeEscolar, "21"},
        {edParcelaConsorcio, "22"},
        {edAluguel, "99"},
        {edContrato, "99"},
        {edContribuicaoConfederativa, "99"},
        {edCosseguros, "99"},
        {edDividaAtivaEstado, "99"},
        {edDividaAtivaMunicipio, "99"},
        {edDividaAtivaUniao, "99"},
        {edOutros, "99"},
        {edWarrant, "99"},
    };
    TqxCobranca c;
    // One slip per species keeps slip, row and P segment in the same order.
    fillCollection(c, laCNAB240, static_cast<int>(especies.size()));
    for (std::size_t i = 0; i < especies.size(); ++i)
        c.Titulos().Items(static_cast<int>(i)).EspecieDocumento = especies[i].first;
    QStringList remessa;
    ASSERT_TRUE(
        Dispatch<GerarRemessaHook>(QStringLiteral("104"), u"GerarRemessa", {"sem classe", "sem hook"}, c, remessa));
    // 31 species give 2 * 31 + 4 = 66 records: a P and a Q for each, and four headers and
    // trailers.
    ASSERT_EQ(remessa.size(), static_cast<qsizetype>(2 * especies.size() + 4));
    // Segment P of slip i stands at 2 + 2 * i, after both headers; offset 106 is column 107.
    for (std::size_t i = 0; i < especies.size(); ++i)
        EXPECT_EQ(remessa[static_cast<qsizetype>(2 + 2 * i)].mid(106, 2), QString::fromLatin1(especies[i].second))
            << "species " << static_cast<int>(especies[i].first);
}

} // namespace
