// The slip's PDF, print, preview and pictures: the PDF read back by poppler and its 300-dpi page
// and the pictures by zbar; the file name table; the private folder and file against planted
// links and foreign folders; the form choice and the printer choice.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "bankslips/SlipChecker.h"
#include "bankslips/forms/PastaPrivada.h"
#include "bankslips/forms/SaidaBoleto.h"
#include "bankslips/forms/ScriptedSlipServices.h"
#include "bankslips/forms/SlipFixture.h"
#include "platform/core/Errors.h"
#include "platform/report/PageView.h"
#include "platform/report/ReportPreview.h"
#include "support/PdfTools.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedPrintDialogs.h"

using namespace bankslips;

namespace {

// Kept under the build folder so that the PDFs and pictures outlive the temporary folders of the
// tests. The macro must be a string literal, as it is joined to the next one at compile time.
const QString screenshots = QStringLiteral(KAVRO_BINARY_DIR "/screenshots");

/// The 44 digits zbar reads in a picture (interleaved 2 of 5 only).
QString scan(const QString& png)
{
    // All symbologies are switched off before interleaved 2 of 5 is switched on, so nothing else
    // on the page can be taken for a code. The raw mode leaves out the type prefix and the trim
    // drops the line end, so the result compares directly with Codigo.
    return testing_support::runTool(QStringLiteral("zbarimg"), {"--quiet", "--raw", "-Sdisable", "-Si25.enable", png})
        .trimmed();
}

// Uses lstat, so a link is judged itself and not by its target. A path that cannot be examined
// gives -1, which equals no mode.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Drops the file type but keeps the setuid, setgid and sticky bits, so a comparison with 0700
    // also fails if one of those is set.
    return st.st_mode & 07777;
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Repeats the folder name the output is expected to use, with the effective user's number in it:
// user 1000 gets kavro-boletos-1000. It must change together with the name used by PastaPrivada.
QString privateFolder(const QString& base) { return base + QStringLiteral("/kavro-boletos-%1").arg(::geteuid()); }

class Saida : public ::testing::Test {
protected:
    // The clock stands still, so the time in each file name is known: 14122026 and then 092912. It
    // also puts all outputs of a test in the same second, which the tests on taken names need.
    Saida() : clock(core::EncodeDateTime(2026, 12, 14, 9, 29, 12))
    {
        testing_support::qtApp();
        slipforms::ensureApplication();
        titulo.setRelogio(&clock);
        slipforms::preencher(titulo, QStringLiteral("341"));
    }

    /// A slip output on the scripted services, its private folder under the test's folder.
    SaidaBoleto saida()
    {
        // Each call makes a new output, but they all use the fixture's services, so the call
        // counters add up over a whole test.
        SaidaBoleto s(titulo, ServicosBoleto{printers, preview, print});
        s.pastaTemporaria = base.path();
        return s;
    }
    // The defaults write the PDF and nothing more: an empty operation neither prints nor previews,
    // and origin A keeps the form's own printer. The message lines are thrown away.
    QString gerar(const QString& operacao = {}, const QString& origem = QStringLiteral("A"))
    {
        QStringList mensagem;
        return saida().GerarPDF(operacao, origem, mensagem);
    }
    /// The slip files of a folder.
    static QStringList pdfs(const QString& folder)
    {
        // The System and Hidden filters widen the listing to broken links and dot files, so a test
        // that expects an empty folder is not fooled by them.
        return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::System | QDir::Hidden);
    }

    QTemporaryDir base;
    core::FixedClock clock;
    TqxTitulo titulo;
    slipforms::ScriptedPrinters printers;
    slipforms::ScriptedPreview preview;
    slipforms::ScriptedPrint print;
};

// --------------------------------------------------------------------------------- the PDF

struct PdfCase {
    const char* name; // gerarpdf-<name>
    const char* banco;
    // The defaults let a case stop after its bank; only the slip without registration has to give
    // both this and the other receipt title.
    int cobrancaRegistrada = 1;
    const char* recibo = "Recibo do Pagador";
};

class GerarPdf : public Saida, public ::testing::WithParamInterface<PdfCase> {};

TEST_P(GerarPdf, OneA4PageThatReadersShowAndScannersReadLikeThePrintedSlip)
{
    const PdfCase& c = GetParam();
    // Replaces the bank 341 data from the fixture's constructor. The bar code and the typeable
    // line are taken only after the registration flag is set, so they describe the same slip that
    // is written below.
    slipforms::preencher(titulo, QString::fromLatin1(c.banco));
    titulo.CobrancaRegistrada = c.cobrancaRegistrada;
    const QString codigo = titulo.CodigoBarra()->Codigo;
    const QString linha = titulo.CodigoBarra()->LinhaDigitavel();
    slipchecker::verify(codigo.toStdString(), linha.toStdString());
    // What the slip's own form shows, from a form filled apart.
    const std::unique_ptr<SlipForm> form = CriarFormulario(titulo, core::FormatSettings::brazil());
    const QString nossoNumero = form->control(QStringLiteral("txtNossoNumero3")).Caption;
    // Guards the text search further down: every text contains an empty string, so an empty
    // caption would make that check pass without proving anything.
    ASSERT_FALSE(nossoNumero.isEmpty());

    // Starts with a line of its own to show that the list is replaced and not added to.
    QStringList mensagem{QStringLiteral("old line")};
    const QString path = saida().GerarPDF(QString(), QStringLiteral("A"), mensagem);
    // The name is Tit, the our-number 1234567, the document number as NF_4521_1, then the date
    // 14122026 and the time 092912, with nothing between the parts.
    EXPECT_EQ(path, privateFolder(base.path()) + QStringLiteral("/Tit1234567NF_4521_114122026092912.pdf"));
    EXPECT_EQ(mensagem, form->control(QStringLiteral("txtInstrucoes")).Lines);
    EXPECT_FALSE(mensagem.isEmpty());
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(privateFolder(base.path())), 0700);
    EXPECT_EQ(preview.calls + print.calls, 0);

    const testing_support::PdfInfo info = testing_support::pdfInfo(path);
    EXPECT_EQ(info.pages, 1);
    // A4 in points: 210 x 297 mm is about 595.3 x 841.9 at 72 to the inch.
    EXPECT_EQ(info.size, "595 x 842");
    const QString text = testing_support::pdfText(path);
    for (const QString& expected : {linha, QString::fromUtf8(c.recibo), QStringLiteral("Ficha de Compensação"),
                                    QStringLiteral("TRANSPORTES AÇÃO LTDA"), QStringLiteral("COMÉRCIO SÃO JOÃO LTDA"),
                                    nossoNumero, QStringLiteral("1.234,56")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    const QString fonts = testing_support::runTool(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(fonts.contains(QStringLiteral("Liberation"))) << fonts.toStdString();
    // Every font embedded: the "emb" column says yes on each line below the header.
    for (const QString& line : fonts.split(u'\n').mid(2))
        if (!line.trimmed().isEmpty()) {
            // In the pdffonts table the encoding stands just before the column that says whether
            // the font is embedded, so the pattern ties the yes to that column and not to a later
            // one.
            EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("Identity-H\\s+yes")))) << line.toStdString();
        }

    QDir().mkpath(screenshots);
    const QString stem = screenshots + QStringLiteral("/gerarpdf-") + QString::fromLatin1(c.name);
    // QFile::copy does not overwrite, so a PDF left by an earlier run would make the copy below
    // fail.
    QFile::remove(stem + QStringLiteral(".pdf"));
    ASSERT_TRUE(QFile::copy(path, stem + QStringLiteral(".pdf")));
    // With -singlefile no page number is added to the name, so the picture is exactly the stem
    // plus .png.
    testing_support::runTool(QStringLiteral("pdftoppm"), {"-r", "300", "-png", "-singlefile", path, stem});
    ASSERT_TRUE(QFileInfo::exists(stem + QStringLiteral(".png")));
    EXPECT_EQ(scan(stem + QStringLiteral(".png")), codigo);
}

const PdfCase pdfCases[] = {
    {"geral-341", "341"},
    {"021", "021"},
    {"104", "104"},
    {"399-sem-registro", "399", 0, "Recibo do Sacado"},
};

// gtest allows no hyphen in the name of a parameterised test, so geral-341 runs as geral341. The
// names must still differ once the hyphens are gone.
INSTANTIATE_TEST_SUITE_P(Forms, GerarPdf, ::testing::ValuesIn(pdfCases), [](const auto& info) {
    std::string name = info.param.name;
    std::erase(name, '-');
    return name;
});

// ------------------------------------------------------------------------------ file names

TEST_F(Saida, FileNameIsTitOurNumberDocumentAndClockDigitsWithOnlySafeCharacters)
{
    // Each character other than an unaccented letter, a digit, a hyphen or an underscore becomes
    // one underscore, without merging: "../../x" gives six of them before the x, and "Nº Ação"
    // gives N__A__o. Blanks around the our-number are dropped, those around the document number
    // are not, so " 45 " gives _45_.
    struct Row {
        const char* nossoNumero;
        const char* documento;
        const char* nome;
    } rows[] = {
        {"123", "45", "Tit1234514122026092912.pdf"},
        {"123/1", "45", "Tit123_14514122026092912.pdf"},
        {"123", "../../x", "Tit123______x14122026092912.pdf"},
        {"12 3", " 45 ", "Tit12_3_45_14122026092912.pdf"},
        {"123", "Nº Ação", "Tit123N__A__o14122026092912.pdf"},
        {"A-b_9", "", "TitA-b_914122026092912.pdf"},
        {"123", "a\\b:c*d", "Tit123a_b_c_d14122026092912.pdf"},
        // The our-number as every field takes it: the blanks typed around it are not the slip's.
        {" 123  ", "45", "Tit1234514122026092912.pdf"},
        {"\u00A0123\t", "45", "Tit1234514122026092912.pdf"},
        {"\r12 3\u2003", "45", "Tit12_34514122026092912.pdf"},
    };
    for (const Row& r : rows) {
        titulo.NossoNumero = QString::fromUtf8(r.nossoNumero);
        titulo.NumeroDocumento = QString::fromUtf8(r.documento);
        EXPECT_EQ(saida().MontarNomeArquivoPDF(), QString::fromUtf8(r.nome)) << r.nossoNumero << " " << r.documento;
    }
    // The file written carries that name.
    titulo.NossoNumero = QStringLiteral("  1234567\u00A0");
    titulo.NumeroDocumento = QStringLiteral("NF 4521/1");
    EXPECT_EQ(gerar(), privateFolder(base.path()) + QStringLiteral("/Tit1234567NF_4521_114122026092912.pdf"));
    // Midnight still gives the time's six digits.
    clock.set(core::EncodeDateTime(2026, 1, 5, 0, 0, 0));
    titulo.NossoNumero = QStringLiteral("1");
    titulo.NumeroDocumento = QStringLiteral("2");
    // Reads as Tit, 1, 2, 05012026, 000000: the leading zeros of the day, the month and the time
    // are kept, so the stamp always has fourteen digits.
    EXPECT_EQ(saida().MontarNomeArquivoPDF(), "Tit1205012026000000.pdf");
}

TEST_F(Saida, ADocumentNumberThatLooksLikeAPathStaysInThePrivateFolder)
{
    // Cleaned, these give five different names (the last two are two and three underscores), so
    // five files are expected below even though the clock stands still.
    for (const char* documento : {"../../x", "123/1", "/etc/passwd", "..", " à "}) {
        titulo.NumeroDocumento = QString::fromUtf8(documento);
        const QString path = gerar();
        EXPECT_EQ(QFileInfo(path).absolutePath(), privateFolder(base.path())) << documento;
        EXPECT_TRUE(QFileInfo(path).isFile()) << documento;
    }
    EXPECT_EQ(pdfs(privateFolder(base.path())).size(), 5);
    // The private folder must be the only entry of the base folder, hidden ones included; a file
    // that climbed out by ".." would show up here.
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QFileInfo(privateFolder(base.path())).fileName()});
}

// ------------------------------------------------------------------ private folder and file

TEST_F(Saida, ALinkPlantedAsTheFolderIsNotFollowed)
{
    QTemporaryDir alvo;
    // The first argument is the target and the second the link, so the expected private folder is
    // now a link into another folder.
    ASSERT_TRUE(QFile::link(alvo.path(), privateFolder(base.path())));
    const QString path = gerar();
    EXPECT_TRUE(pdfs(alvo.path()).isEmpty());
    EXPECT_TRUE(isLink(privateFolder(base.path())));
    EXPECT_FALSE(path.startsWith(privateFolder(base.path()) + u'/'));
    // Dropping the last part of the folder's path must leave the base: the replacement folder is
    // made beside the link, directly under the same base folder.
    EXPECT_EQ(QFileInfo(path).absolutePath().section(u'/', 0, -2), base.path());
    EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), 0700);
    EXPECT_EQ(modeOf(path), 0600);
}

TEST_F(Saida, AFolderOthersMayEnterOrThatIsAnotherUsersIsNotUsed)
{
    const QString fixa = privateFolder(base.path());
    ASSERT_TRUE(QDir().mkdir(fixa));
    // The mode is set explicitly because the one mkdir gives depends on the umask. With 0755 other
    // users can enter, which is enough for the folder to be passed over.
    ASSERT_EQ(::chmod(QFile::encodeName(fixa).constData(), 0755), 0);
    QString path = gerar();
    EXPECT_NE(QFileInfo(path).absolutePath(), fixa);
    EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), 0700);
    EXPECT_TRUE(pdfs(fixa).isEmpty());

    // Private again, so that in the next step the owner is the only thing wrong with the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(fixa).constData(), 0700), 0);
    if (::geteuid() == 0) { // only root can give a folder away
        ASSERT_EQ(::chown(QFile::encodeName(fixa).constData(), 65534, 65534), 0);
        path = gerar();
        EXPECT_NE(QFileInfo(path).absolutePath(), fixa);
        EXPECT_TRUE(pdfs(fixa).isEmpty());
        // Handed back before the last check, which expects the folder to be accepted once both its
        // owner and its mode are right.
        ASSERT_EQ(::chown(QFile::encodeName(fixa).constData(), ::geteuid(), ::getegid()), 0);
    }
    // Back to ours and private: used again.
    EXPECT_EQ(QFileInfo(gerar()).absolutePath(), fixa);
}

TEST_F(Saida, AFolderMadeUnderATightUmaskIsStillOursToWrite)
{
    // This mask takes write from the owner too: a folder made with 0700 would come out as 0500 and
    // no file could be created in it. The 0700 found below therefore needs the mode to be set
    // after creation. The umask belongs to the whole process, so it is put back before any check
    // runs.
    const mode_t old = ::umask(0277);
    const QString path = gerar();
    ::umask(old);
    EXPECT_EQ(QFileInfo(path).absolutePath(), privateFolder(base.path()));
    EXPECT_EQ(modeOf(privateFolder(base.path())), 0700);
}

TEST_F(Saida, ALinkPlantedAsTheFileIsLeftAloneAndTheSlipGetsAFileOfItsOwn)
{
    const QString path = gerar();
    QTemporaryDir outra;
    const QString alvo = outra.filePath(QStringLiteral("alvo.txt"));
    {
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("do not touch");
    }
    ASSERT_TRUE(QFile::remove(path));
    // The link points to an existing file with known content, so a write that followed it would be
    // seen in the last lines.
    ASSERT_TRUE(QFile::link(alvo, path));
    const QString outro = gerar(); // the same second: the same first name, taken
    // chopped(4) removes ".pdf"; the number goes before the extension. A link counts as a taken
    // name, just as a file does.
    EXPECT_EQ(outro, path.chopped(4) + QStringLiteral("-2.pdf"));
    EXPECT_TRUE(isLink(path));
    EXPECT_EQ(modeOf(outro), 0600);
    QFile f(alvo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "do not touch");
    EXPECT_EQ(testing_support::pdfInfo(outro).pages, 1);
}

TEST_F(Saida, SlipsSharingTheirNumbersInOneSecondGetAFileEach)
{
    // Two slips alike but for their amount, so for their typeable line, then a third.
    titulo.ValorDocumento = Currency::fromCents(123456);
    const QString linhaA = titulo.CodigoBarra()->LinhaDigitavel();
    const QString a = gerar();
    titulo.ValorDocumento = Currency::fromCents(654321);
    const QString linhaB = titulo.CodigoBarra()->LinhaDigitavel();
    // Without this the text checks below could not tell one slip's PDF from the other's.
    ASSERT_NE(linhaA, linhaB);
    const QString b = gerar();
    const QString c = gerar();

    EXPECT_EQ(b, a.chopped(4) + QStringLiteral("-2.pdf"));
    EXPECT_EQ(c, a.chopped(4) + QStringLiteral("-3.pdf"));
    EXPECT_EQ(pdfs(privateFolder(base.path())).size(), 3);
    const QString textoA = testing_support::pdfText(a);
    // The first PDF is read only after all three were written, so it also shows that the later
    // slips did not overwrite it.
    EXPECT_TRUE(textoA.contains(linhaA)) << textoA.toStdString();
    EXPECT_FALSE(textoA.contains(linhaB));
    EXPECT_TRUE(testing_support::pdfText(b).contains(linhaB));
    for (const QString& p : {a, b, c})
        EXPECT_EQ(modeOf(p), 0600) << p.toStdString();
}

TEST_F(Saida, AFileAlreadyUnderTheNameIsKept)
{
    const QString path = gerar();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Marks the first file with content that no PDF has, so any rewrite of it would be
        // noticed.
        f.write("stale");
    }
    const QString novo = gerar();
    EXPECT_NE(novo, path);
    EXPECT_EQ(testing_support::pdfInfo(novo).pages, 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "stale");
    // No hidden file left behind either.
    EXPECT_EQ(QDir(privateFolder(base.path())).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

TEST(PastaPrivada, ANewFileTakesTheFirstFreeNameAndAFailedWriteTakesNone)
{
    QTemporaryDir base;
    const PastaPrivada pasta(base.path());
    // gravarNovo returns the name it used, without the folder, and the caller needs it because the
    // name may differ from the one asked for. Counting starts at 2, and a name without an
    // extension gets its number at the very end.
    EXPECT_EQ(pasta.gravarNovo(QStringLiteral("a.pdf"), [](QIODevice& d) { d.write("1"); }), "a.pdf");
    EXPECT_EQ(pasta.gravarNovo(QStringLiteral("a.pdf"), [](QIODevice& d) { d.write("2"); }), "a-2.pdf");
    EXPECT_EQ(pasta.gravarNovo(QStringLiteral("semextensao"), [](QIODevice& d) { d.write("3"); }), "semextensao");
    EXPECT_EQ(pasta.gravarNovo(QStringLiteral("semextensao"), [](QIODevice& d) { d.write("4"); }), "semextensao-2");
    EXPECT_THROW(pasta.gravarNovo(QStringLiteral("a.pdf"),
                                  [](QIODevice& d) {
                                      d.write("half");
                                      // Thrown after some bytes went out. The error must reach the
                                      // caller, and the listing below must show neither an a-3.pdf
                                      // nor a temporary file.
                                      throw core::Error("broken");
                                  }),
                 core::Error);
    EXPECT_EQ(QDir(pasta.caminho()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{"a-2.pdf", "a.pdf", "semextensao", "semextensao-2"}));
    QFile f(pasta.caminho() + QStringLiteral("/a.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "1");
    // A name must be one plain file name: empty, with a separator, or one of the two dot entries,
    // it is refused with an error.
    for (const char* bad : {"", "x/y.pdf", "..", "."})
        EXPECT_THROW(pasta.gravarNovo(QString::fromLatin1(bad), [](QIODevice&) {}), core::Error) << bad;
}

TEST(PastaPrivada, AWriteThatFailsLeavesTheOldFileAndNoTemporary)
{
    QTemporaryDir base;
    const PastaPrivada pasta(base.path());
    // Unlike gravarNovo, gravar writes under exactly the name given, so here the danger is losing
    // the earlier content. The failed second write must leave "first" readable.
    pasta.gravar(QStringLiteral("a.pdf"), [](QIODevice& d) { d.write("first"); });
    EXPECT_THROW(pasta.gravar(QStringLiteral("a.pdf"),
                              [](QIODevice& d) {
                                  d.write("half");
                                  throw core::Error("broken");
                              }),
                 core::Error);
    EXPECT_EQ(QDir(pasta.caminho()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"a.pdf"});
    QFile f(pasta.caminho() + QStringLiteral("/a.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "first");
    for (const char* bad : {"", "..", "x/y"})
        EXPECT_THROW(pasta.gravar(QString::fromLatin1(bad), [](QIODevice&) {}), core::Error) << bad;
}

// ------------------------------------------------------------------- steps, forms, printers

TEST_F(Saida, EachBankGetsItsFormAndThePicturesTheGeneralOne)
{
    // Only bank 399 lets the registration flag choose the form. Banks 021 and 104 keep their own
    // form with either value, and 341 without registration still gets the general one.
    struct Row {
        const char* banco;
        int cobrancaRegistrada;
        const char* form;
    } rows[] = {
        {"399", 1, "TBoleto"},    {"399", 0, "TBoletoSemRegistro"}, {"021", 1, "TBoleto021"}, {"021", 0, "TBoleto021"},
        {"104", 1, "TBoleto104"}, {"104", 0, "TBoleto104"},         {"341", 0, "TBoleto"},    {"001", 1, "TBoleto"},
    };
    for (const Row& r : rows) {
        slipforms::preencher(titulo, QString::fromLatin1(r.banco));
        titulo.CobrancaRegistrada = r.cobrancaRegistrada;
        const std::unique_ptr<SlipForm> form = CriarFormulario(titulo, core::FormatSettings::brazil());
        // The general form is asked for last: a dynamic_cast also succeeds for derived classes, so
        // asked first it would hide the name of any form derived from it.
        const char* kind = dynamic_cast<TBoletoSemRegistro*>(form.get()) ? "TBoletoSemRegistro"
            : dynamic_cast<TBoleto104*>(form.get())                      ? "TBoleto104"
            : dynamic_cast<TBoleto021*>(form.get())                      ? "TBoleto021"
            : dynamic_cast<TBoleto*>(form.get())                         ? "TBoleto"
                                                                         : "?";
        EXPECT_STREQ(kind, r.form) << r.banco << " CR " << r.cobrancaRegistrada;

        // Preview and print show the pages of that form; the picture is the general form's.
        const report::Document own = form->Generate(clock.now());
        saida().Visualizar();
        saida().Imprimir();
        ASSERT_EQ(preview.last.pageCount(), 1);
        // Compares the texts of the first page in their order, not their places. That is enough to
        // tell whether the pages came from the same form.
        auto texts = [](const report::Document& d) {
            QStringList out;
            for (const report::Item& i : d.pages[0].items)
                out << i.text;
            return out;
        };
        EXPECT_EQ(texts(preview.last), texts(own)) << r.banco;
        // The payer receipt at the top of the picture is the general form's.
        TBoleto geral;
        PreencherBoleto(titulo, geral);
        auto topo = [](const QImage& page) {
            // The slip picture is already monochrome, so the rendered page is brought to the same
            // format with a plain threshold before comparing. Only the top 380 rows are taken,
            // across the full 794 pixels of width.
            return page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly).copy(0, 0, 794, 380);
        };
        EXPECT_TRUE(topo(ImagemBoleto(titulo)) == topo(report::renderPage(geral.Generate(clock.now()), 0, 96)))
            << r.banco;
    }
    EXPECT_EQ(preview.calls, 8);
    EXPECT_EQ(print.calls, 8);
    EXPECT_EQ(print.pages, 1);
}

TEST_F(Saida, OriginAKeepsTheFormsPrinterAnyOtherPicksTheFirstPdfPrinter)
{
    // The origin is compared exactly, so "a" does not count as A, but the printer search ignores
    // case: "Microsoft Print to pdf" wins over "Cute PDF" because it comes first in the list. With
    // no such printer the form's own is kept.
    struct Row {
        QStringList printers;
        const char* origem;
        const char* printer; // what "I" prints on; "" the form's own (the default)
    } rows[] = {
        {{"HP LaserJet", "Microsoft Print to pdf", "Cute PDF"}, "A", ""},
        {{"HP LaserJet", "Microsoft Print to pdf", "Cute PDF"}, "B", "Microsoft Print to pdf"},
        {{"HP LaserJet", "Microsoft Print to pdf", "Cute PDF"}, "", "Microsoft Print to pdf"},
        {{"HP LaserJet", "Microsoft Print to pdf", "Cute PDF"}, "a", "Microsoft Print to pdf"},
        {{"Cute PDF"}, "X", "Cute PDF"},
        {{"HP LaserJet", "Epson"}, "X", ""},
        {{}, "X", ""},
    };
    const QString folder = privateFolder(base.path());
    for (const Row& r : rows) {
        printers.printers = r.printers;
        bool fileThere = false;
        print.whilePrinting = [&] { fileThere = pdfs(folder).size() == 1; };
        // Emptied before each row, since the clock stands still and the files would pile up; the
        // check made during printing expects exactly one PDF.
        QDir(folder).removeRecursively();
        const QString path = gerar(QStringLiteral("I"), QString::fromLatin1(r.origem));
        EXPECT_EQ(print.printer, QString::fromLatin1(r.printer))
            << r.origem << " " << r.printers.join(',').toStdString();
        EXPECT_TRUE(fileThere);
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_EQ(print.calls, 7);
    EXPECT_EQ(preview.calls, 0);
}

TEST_F(Saida, OperationIPrintsVPreviewsAfterTheFileExistsAndAnythingElseDoesNeither)
{
    const QString folder = privateFolder(base.path());
    bool fileThere = false;
    preview.whileShown = [&] { fileThere = pdfs(folder).size() == 1; };
    // The first letter decides, so the whole word works like "V". Case and position count: "v",
    // "i" and " I" below do nothing beyond writing the PDF.
    gerar(QStringLiteral("Visualizar"));
    EXPECT_EQ(preview.calls, 1);
    EXPECT_TRUE(fileThere);
    EXPECT_EQ(preview.last.pageCount(), 1);
    for (const char* operacao : {"", "X", "i", "v", " I"})
        gerar(QString::fromLatin1(operacao));
    EXPECT_EQ(preview.calls, 1);
    EXPECT_EQ(print.calls, 0);

    // A print that goes to a file holds the slip; a cancelled one still leaves the PDF.
    QTemporaryDir out;
    const QString impresso = out.filePath(QStringLiteral("impresso.pdf"));
    slipforms::ScriptedPrint toFile(impresso);
    // Built by hand because the fixture's own output uses the cancelling print. This one has its
    // own counter, which is why print.calls ends at 1 and not 2.
    SaidaBoleto s(titulo, ServicosBoleto{printers, preview, toFile});
    s.pastaTemporaria = base.path();
    QStringList mensagem;
    s.GerarPDF(QStringLiteral("I"), QStringLiteral("A"), mensagem);
    EXPECT_EQ(testing_support::pdfInfo(impresso).pages, 1);
    EXPECT_TRUE(testing_support::pdfText(impresso).contains(titulo.CodigoBarra()->LinhaDigitavel()));
    EXPECT_TRUE(QFileInfo::exists(gerar(QStringLiteral("I"))));
    EXPECT_EQ(print.calls, 1); // the cancelling one
}

TEST_F(Saida, AFillErrorPassesOnWithNoFileNoPrintAndNoPreview)
{
    // An our-number of 0 makes the filling of the form fail, and every way of output fills the
    // form first. The message list must then keep its old line, as nothing was produced.
    titulo.NossoNumero = QStringLiteral("0");
    QStringList mensagem{QStringLiteral("kept")};
    SaidaBoleto s = saida();
    EXPECT_THROW(s.GerarPDF(QStringLiteral("I"), QStringLiteral("B"), mensagem), core::Error);
    EXPECT_THROW(s.Visualizar(), core::Error);
    EXPECT_THROW(s.Imprimir(), core::Error);
    EXPECT_THROW(ImagemBoleto(titulo), core::Error);
    EXPECT_THROW(ImagemFichaCompensacao(titulo), core::Error);
    EXPECT_TRUE(pdfs(privateFolder(base.path())).isEmpty());
    EXPECT_EQ(mensagem, QStringList{"kept"});
    EXPECT_EQ(preview.calls + print.calls, 0);
}

// A form of four tall sections: more than one page.
class DuasPaginas : public SlipForm {
public:
    DuasPaginas() : SlipForm(layout()) {}
    static SlipLayout layout()
    {
        // Four sections of 500 are 2000 high in all, too much for one page but not for two:
        // section 1 comes out on the first page and section 4 on the second.
        SlipLayout l{{{QStringLiteral("a"), report::BandKind::Title, 0, 500},
                      {QStringLiteral("b"), report::BandKind::SubDetail, 0, 500},
                      {QStringLiteral("c"), report::BandKind::SubDetail, 0, 500},
                      {QStringLiteral("d"), report::BandKind::Summary, 0, 500}},
                     {}};
        for (int band = 0; band < 4; ++band)
            l.controls.push_back({band,
                                  SlipControl::Kind::Label,
                                  QStringLiteral("secao%1").arg(band),
                                  QRectF(10, 10, 300, 20),
                                  QStringLiteral("Seção %1").arg(band + 1),
                                  10,
                                  false,
                                  Qt::AlignLeft,
                                  {}});
        return l;
    }
};

TEST_F(Saida, AFormOfTwoPagesGivesTwoA4Pages)
{
    DuasPaginas form;
    const PastaPrivada pasta(base.path());
    const report::Document paginas = saida().ExportarRelatorioPDF(form, pasta, QStringLiteral("duas.pdf"), false);
    // Fatal on purpose, because the checks below read the second page.
    ASSERT_EQ(paginas.pageCount(), 2);
    const QString path = pasta.caminho() + QStringLiteral("/duas.pdf");
    const testing_support::PdfInfo info = testing_support::pdfInfo(path);
    EXPECT_EQ(info.pages, 2);
    EXPECT_EQ(info.size, "595 x 842");
    // Without a page range pdfinfo gives only one size, that of the first page, so the second page
    // is asked for by its number.
    EXPECT_EQ(testing_support::runTool(QStringLiteral("pdfinfo"), {"-f", "2", "-l", "2", path})
                  .contains(QRegularExpression(QStringLiteral("Page +2 size: +595(\\.\\d+)? x 842 pts \\(A4\\)"))),
              true);
    // A form feed separates the pages in the extracted text, so index 0 is page 1 and index 1 is
    // page 2.
    const QStringList pages = testing_support::pdfText(path).split(u'\f');
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Seção 1")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Seção 4")));
}

// --------------------------------------------------------------------------------- pictures

TEST_F(Saida, PicturesAreMonochromeOfTheirSizesAndTheirBarcodesScan)
{
    for (const char* banco : {"341", "104", "021"}) {
        slipforms::preencher(titulo, QString::fromLatin1(banco));
        const QString codigo = titulo.CodigoBarra()->Codigo;
        const QImage boleto = ImagemBoleto(titulo);
        const QImage ficha = ImagemFichaCompensacao(titulo);
        // A4 at 96 dots to the inch, rounded: 210 mm is 793.7 and 297 mm is 1122.5. The payment
        // part keeps the same width and is only 404 high.
        EXPECT_EQ(boleto.size(), QSize(794, 1123));
        EXPECT_EQ(ficha.size(), QSize(794, 404));
        EXPECT_EQ(boleto.format(), QImage::Format_Mono);
        EXPECT_EQ(ficha.format(), QImage::Format_Mono);
        QDir().mkpath(screenshots);
        const QString stem = screenshots + QStringLiteral("/imagem-") + QString::fromLatin1(banco);
        // PNG loses nothing, so zbar reads the very pixels of the picture. At this size the bars
        // are only a few pixels wide, which makes the scan a real test of their drawing.
        ASSERT_TRUE(boleto.save(stem + QStringLiteral("-boleto.png")));
        ASSERT_TRUE(ficha.save(stem + QStringLiteral("-ficha.png")));
        EXPECT_EQ(scan(stem + QStringLiteral("-boleto.png")), codigo) << banco;
        EXPECT_EQ(scan(stem + QStringLiteral("-ficha.png")), codigo) << banco;
    }
}

} // namespace

namespace {

TEST_F(Saida, TheRealPreviewShowsTheSlipUnderItsTitleAndReturnsWhenClosed)
{
    testing_support::ScriptedDialogs dialogs;
    testing_support::ScriptedPrintDialogs printDialogs;
    JanelaVisualizacao janela(dialogs, printDialogs);
    SaidaBoleto s(titulo, ServicosBoleto{printers, janela, print});
    s.pastaTemporaria = base.path();
    QString title;
    int pages = 0;
    // GerarPDF does not return while the modal preview is open, so the checks are queued
    // beforehand and run inside the preview's own event loop. Closing the window at the end is
    // what lets the call below return.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        title = preview->windowTitle();
        pages = preview->view()->pageCount();
        preview->resize(900, 1000);
        QDir().mkpath(screenshots);
        preview->grab().save(screenshots + QStringLiteral("/gerarpdf-preview.png"));
        preview->close();
    });
    QStringList mensagem;
    const QString path = s.GerarPDF(QStringLiteral("V"), QStringLiteral("A"), mensagem);
    // Both this and the title start out empty, so the checks fail if the queued code never reached
    // the preview.
    EXPECT_EQ(pages, 1);
    const std::unique_ptr<SlipForm> form = CriarFormulario(titulo, core::FormatSettings::brazil());
    EXPECT_EQ(title, form->Title);
    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path));
}

} // namespace
