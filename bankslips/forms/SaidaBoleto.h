#pragma once
// A slip as a visible document: the preview a clerk checks, the printed slip, the PDF file sent
// to the payer and the monochrome pictures of the page and of its compensation slip.
#include <memory>

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

#include "bankslips/forms/ServicosBoleto.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/Document.h"

namespace bankslips {

class PastaPrivada;
class SlipForm;
class TqxTitulo;

/// Renders prepared pages into one PDF: A4 portrait (595 x 842 pt) without margins, design units
/// of 1/96 in, one page per prepared page, text kept as text with its fonts embedded.
class DocumentoPDF {
public:
    /// Writes into `destino` (borrowed), which must stay open until `fechar`.
    DocumentoPDF(QIODevice& destino, const QString& titulo);
    ~DocumentoPDF();
    DocumentoPDF(const DocumentoPDF&) = delete;
    DocumentoPDF& operator=(const DocumentoPDF&) = delete;

    /// Adds one PDF page per page of `paginas`.
    void adicionar(const report::Document& paginas);
    /// Finishes the file. Throws core::Error when it could not be written.
    void fechar();

private:
    struct Estado;
    std::unique_ptr<Estado> m;
};

/// The slip's form, chosen on the account's bank (first match wins: 399 without registered
/// collection, 104, 021, any other the general form), created and filled. Passes on the filler's
/// errors; the form is released then.
std::unique_ptr<SlipForm> CriarFormulario(TqxTitulo& titulo, const core::FormatSettings& fs);

/// The preview, print and PDF of one slip (borrowed), on the services given (borrowed). Every
/// call creates its own form, fills it, uses it and releases it, also on error. They need the
/// user-interface thread.
class SaidaBoleto {
public:
    SaidaBoleto(TqxTitulo& titulo, ServicosBoleto servicos);

    /// The folder under which the slip files' private folder is kept.
    QString pastaTemporaria = QDir::tempPath();
    /// Amounts, dates and the date-time text of the file name.
    core::FormatSettings formato = core::FormatSettings::brazil();

    /// Shows the slip's form in the preview window; returns when it is closed.
    void Visualizar();
    /// Prints the slip's form on the form's printer.
    void Imprimir();
    /// Writes the slip as a PDF file in the private folder and returns its full path: a file of
    /// its own, never one that replaces another's (slips sharing their numbers in one second
    /// get the name with "-2", "-3", ...).
    /// `MensagemInstrucao` receives the payer receipt's instruction lines. `Operacao` starting
    /// with "I" also prints the form and with "V" also previews it, after the file exists;
    /// `OrigemGeracao` other than "A" selects a PDF printer first.
    QString GerarPDF(const QString& Operacao, const QString& OrigemGeracao, QStringList& MensagemInstrucao);

    /// Makes the first printer whose upper-cased name holds "PDF" the form's printer; none, the
    /// form keeps its own.
    void SelecionarImpressoraPDF(SlipForm& form) const;
    /// "Tit" + our-number (trimmed, as every field takes it) + document number + the 14 digits of
    /// the clock's date and time + ".pdf". The two slip fields keep only 0-9, A-Z, a-z, "_" and "-"
    /// (others become "_"), so that the name stays one plain name in its folder.
    QString MontarNomeArquivoPDF() const;
    /// Prepares the form (choosing a PDF printer first when asked) and writes its pages as a new
    /// PDF in `pasta`, named `nome` or, when that is taken, as `PastaPrivada::gravarNovo` gives;
    /// the name given goes to `nomeGravado` when asked. Returns the prepared pages.
    report::Document ExportarRelatorioPDF(SlipForm& form, const PastaPrivada& pasta, const QString& nome,
                                          bool selecionarImpressora, QString* nomeGravado = nullptr) const;

private:
    /// The form's printer's name: empty for the default one.
    QString impressoraDe(const SlipForm& form) const;

    TqxTitulo& m_titulo;
    ServicosBoleto m_servicos;
};

/// Page 1 of the general form filled for the slip (whatever its bank), 794 x 1123 pixels,
/// monochrome (QImage::Format_Mono). Passes on the filler's errors.
QImage ImagemBoleto(TqxTitulo& titulo, const core::FormatSettings& fs = core::FormatSettings::brazil());
/// The compensation slip of `ImagemBoleto` widened to the page's width: 794 x 404, monochrome.
QImage ImagemFichaCompensacao(TqxTitulo& titulo, const core::FormatSettings& fs = core::FormatSettings::brazil());

} // namespace bankslips
