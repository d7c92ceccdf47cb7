// The layout tables of the slip forms: the general form's sections, and what the bank forms
// change in them. Units are 96-dpi pixels from the band's top left corner.
#include "bankslips/forms/SlipLayouts_p.h"

#include <algorithm>
#include <string_view>

namespace bankslips::layouts {

namespace {

using K = SlipControl::Kind;
constexpr Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight, C = Qt::AlignHCenter;
// The value boxes at the right start at 543 and end at 543 + 172 = 715, three units inside this
// width; their rules run from 540 for 178 units and reach 718.
constexpr double W = 718; // band width

// Caption and value fonts of the boxes.
constexpr double cap = 6, val = 8;

/// A control of the three boxed sections (payer receipt, registration copy, compensation slip):
/// its name in each (nullptr: the section has none; "": a fixed control the form names).
struct Row {
    // Index s stands for the section Pagador + s, so the order payer, registration, compensation
    // must follow the Secao enum. secoes() tests the pointer and not the text: nullptr drops the
    // control from that section, while "" still creates it, without a name.
    const char* names[3];
    K kind;
    double x, y, w, h;
    const char* caption = "";
    double pt = cap;
    bool bold = false;
    Qt::Alignment align = L;
};

// The base must be a string literal, since the digit is joined by literal concatenation:
// N3("txtCarteira") gives txtCarteira, txtCarteira2 and txtCarteira3. Names outside the pattern,
// such as txtCip2, are written out in their row.
#define N3(base)                 \
    {                            \
        base, base "2", base "3" \
    }
// Empty but not null, so secoes() emits the row in all three boxed sections. With no name to
// search for, such a control has to be matched by caption or position, as TBoleto104() does.
#define FIXED      \
    {              \
        "", "", "" \
    }
// The nullptr in the middle makes secoes() skip the registration copy, while the compensation slip
// keeps the suffix 3 it has elsewhere.
#define PC(base)                \
    {                           \
        base, nullptr, base "3" \
    }

// The grid of boxes: payment place and due date; beneficiary and agency; the document row; the
// bank-use row; instructions beside the five value boxes; payer; guarantor.
const Row grade[] = {
    // header: marks and the bank's name at the left, then its code between two rules
    {N3("txtNomeBanco"), K::Label, 0, 8, 150, 16, "", 10, true},
    {FIXED, K::VLine, 152, 4, 0, 26},
    {N3("txtCodigoBanco"), K::Label, 154, 6, 64, 22, "", 14, true, C},
    {FIXED, K::VLine, 220, 4, 0, 26},
    {FIXED, K::HLine, 0, 30, W, 0},
    {FIXED, K::Frame, 0, 30, W, 242},
    // payment place, due date
    {N3("lblLocalPagamento"), K::Label, 3, 31, 534, 8, "Local de Pagamento"},
    {N3("txtLocalPagamento"), K::Label, 3, 41, 534, 12, "", val},
    {FIXED, K::VLine, 540, 30, 0, 202},
    {FIXED, K::Label, 543, 31, 172, 8, "Vencimento"},
    {N3("txtDataVencimento"), K::Label, 543, 41, 172, 12, "", 9, true, R},
    {FIXED, K::HLine, 0, 58, W, 0},
    // beneficiary, agency / beneficiary code
    {N3("lblNomeCedente"), K::Label, 3, 61, 44, 8, "Beneficiário"},
    {N3("txtNomeCedente"), K::Label, 8, 71, 530, 11, "", val},
    {N3("txtEnderecoCedente"), K::Label, 48, 74, 490, 11, "", 7},
    {FIXED, K::Label, 543, 60, 172, 8, "Agência/Código Beneficiário"},
    {N3("txtAgenciaCodigoCedente"), K::Label, 543, 71, 172, 11, "", val, false, R},
    {FIXED, K::HLine, 0, 88, W, 0},
    // document row
    {FIXED, K::Label, 3, 89, 104, 8, "Data do Documento"},
    {N3("txtDataDocumento"), K::Label, 3, 97, 104, 11, "", val},
    {FIXED, K::VLine, 110, 88, 0, 44},
    {FIXED, K::Label, 113, 89, 134, 8, "Número do Documento"},
    {N3("txtNumeroDocumento"), K::Label, 113, 97, 134, 11, "", val},
    {FIXED, K::VLine, 250, 88, 0, 22},
    {FIXED, K::Label, 253, 89, 64, 8, "Espécie Doc."},
    {N3("txtEspecieDocumento"), K::Label, 253, 97, 64, 11, "", val},
    {FIXED, K::VLine, 320, 88, 0, 22},
    {FIXED, K::Label, 323, 89, 44, 8, "Aceite"},
    {N3("txtAceite"), K::Label, 323, 97, 44, 11, "", val, false, C},
    {FIXED, K::VLine, 370, 88, 0, 44},
    {FIXED, K::Label, 373, 89, 164, 8, "Data do Processamento"},
    {N3("txtDataProcessamento"), K::Label, 373, 97, 164, 11, "", val},
    {FIXED, K::Label, 543, 89, 172, 8, "Nosso Número"},
    {N3("txtNossoNumero"), K::Label, 543, 97, 172, 11, "", val, false, R},
    {FIXED, K::HLine, 0, 110, W, 0},
    // bank-use row
    {FIXED, K::Label, 3, 111, 74, 8, "Uso do Banco"},
    {N3("txtUsoBanco"), K::Label, 3, 119, 74, 11, "", val},
    {FIXED, K::VLine, 80, 110, 0, 22},
    {FIXED, K::Label, 83, 111, 24, 8, "CIP"},
    {{"txtCIP", "txtCip2", "txtCIP3"}, K::Label, 83, 119, 24, 11, "", val},
    {FIXED, K::Label, 113, 111, 64, 8, "Carteira"},
    {N3("txtCarteira"), K::Label, 113, 119, 84, 11, "", val},
    {FIXED, K::VLine, 200, 110, 0, 22},
    {FIXED, K::Label, 203, 111, 44, 8, "Espécie"},
    {N3("txtEspecieMoeda"), K::Label, 203, 119, 44, 11, "", val},
    {FIXED, K::VLine, 250, 110, 0, 22},
    {FIXED, K::Label, 253, 111, 114, 8, "Quantidade"},
    {N3("txtQuantidadeMoeda"), K::Label, 253, 119, 114, 11, "", val},
    {FIXED, K::Label, 373, 111, 164, 8, "Valor"},
    {N3("txtValorMoeda"), K::Label, 373, 119, 164, 11, "", val},
    {FIXED, K::Label, 543, 111, 172, 8, "(=) Valor do Documento"},
    {N3("txtValorDocumento"), K::Label, 543, 119, 172, 11, "", val, true, R},
    {FIXED, K::HLine, 0, 132, W, 0},
    // instructions beside the value boxes
    {N3("lblInstrucoes"), K::Label, 3, 133, 534, 8, "Instruções"},
    {N3("txtInstrucoes"), K::Memo, 3, 141, 534, 84, "", 6},
    {FIXED, K::Label, 543, 133, 172, 8, "(-) Desconto/Abatimento"},
    {N3("txtValorDescontoAbatimento"), K::Label, 543, 141, 172, 11, "", val, false, R},
    {FIXED, K::HLine, 540, 152, 178, 0},
    {N3("lblOutrasDeducoes"), K::Label, 543, 153, 172, 8, "(-) Outras Deduções"},
    {N3("txtValorDescontoAbatimentoB"), K::Label, 543, 161, 172, 11, "", val, false, R},
    {FIXED, K::HLine, 540, 172, 178, 0},
    {FIXED, K::Label, 543, 173, 172, 8, "(+) Mora/Multa"},
    {N3("txtValorMoraMulta"), K::Label, 543, 181, 172, 11, "", val, false, R},
    {FIXED, K::HLine, 540, 192, 178, 0},
    {N3("lblOutrosAcrescimos"), K::Label, 543, 193, 172, 8, "(+) Outros Acréscimos"},
    {N3("txtValorMoraMultaB"), K::Label, 543, 201, 172, 11, "", val, false, R},
    {FIXED, K::HLine, 540, 212, 178, 0},
    {FIXED, K::Label, 543, 213, 172, 8, "(=) Valor Cobrado"},
    {N3("txtValorCobrado"), K::Label, 543, 221, 172, 11, "", val, true, R},
    {FIXED, K::HLine, 0, 232, W, 0},
    // payer
    {FIXED, K::Label, 3, 233, 40, 8, "Pagador"},
    {N3("txtSacadoNome"), K::Label, 45, 234, 490, 11, "", val, true},
    {N3("txtSacadoRuaNumeroComplemento"), K::Label, 45, 246, 490, 11, "", 7.5},
    {N3("txtSacadoCEPBairroCidadeEstado"), K::Label, 45, 258, 490, 11, "", 7.5},
    {FIXED, K::VLine, 540, 232, 0, 40},
    {FIXED, K::Label, 543, 233, 172, 8, "CPF/CNPJ do Pagador"},
    {N3("txtSacadoCPFCGC"), K::Label, 543, 242, 172, 11, "", val},
    {FIXED, K::Label, 543, 257, 60, 8, "Código de Baixa"},
    {N3("txtCodigoBaixa"), K::Label, 603, 256, 112, 11, "", 7.5, false, R},
    // guarantor (payer receipt and compensation slip)
    {PC("lblSacadoAvalista"), K::Label, 3, 276, 70, 8, "Sacador / Avalista "},
    {PC("txtSacadoAvalistaNome"), K::Label, 75, 274, 330, 11, "", 7.5},
    {PC("txtSacadoAvalistaCPFCGC"), K::Label, 410, 274, 200, 11, "", 7.5},
};

#undef N3
#undef FIXED
#undef PC

SlipControl at(int band, K kind, const QString& name, QRectF rect, const QString& caption = {}, double pt = cap,
               bool bold = false, Qt::Alignment align = L)
{
    return {band, kind, name, rect, caption, pt, bold, align, {}};
}

// The delivery receipt: its own small grid, the receipt line and the reasons for no delivery.
void comprovanteEntrega(std::vector<SlipControl>& c)
{
    // The names here end in Entrega to stay distinct from the boxed sections. achar() and
    // remover() search the whole table without regard to the band, so with a shared name the first
    // would return whichever comes first and the second would drop both.
    const int b = Entrega;
    auto add = [&](K k, const char* name, QRectF r, const QString& caption = {}, double pt = cap, bool bold = false,
                   Qt::Alignment a = L) { c.push_back(at(b, k, QString::fromLatin1(name), r, caption, pt, bold, a)); };
    add(K::Label, "txtNomeBancoEntrega", {0, 8, 150, 16}, {}, 10, true);
    add(K::VLine, "", {152, 4, 0, 26});
    add(K::Label, "txtCodigoBancoEntrega", {154, 6, 64, 22}, {}, 14, true, C);
    add(K::VLine, "", {220, 4, 0, 26});
    add(K::Label, "", {478, 12, 240, 14}, QStringLiteral("Comprovante de Entrega"), 10, true, R);
    add(K::HLine, "", {0, 30, W, 0});
    // The frame runs from y 30 to 160, and the rules at 52, 74, 96, 118 and 128 cut it into rows.
    // In the first five rows the caption sits one unit under the upper rule, so moving a rule
    // means moving the captions and values under it.
    add(K::Frame, "", {0, 30, 480, 130});
    add(K::Label, "", {3, 31, 294, 8}, QStringLiteral("Beneficiário"));
    add(K::Label, "txtNomeCedenteEntrega", {3, 39, 294, 11}, {}, val);
    add(K::VLine, "", {300, 30, 0, 44});
    add(K::Label, "", {303, 31, 174, 8}, QStringLiteral("Agência/Código Beneficiário"));
    add(K::Label, "txtAgenciaCodigoCedenteEntrega", {303, 39, 174, 11}, {}, val, false, R);
    add(K::HLine, "", {0, 52, 480, 0});
    add(K::Label, "", {3, 53, 294, 8}, QStringLiteral("Pagador"));
    add(K::Label, "txtSacadoNomeEntrega", {3, 61, 294, 11}, {}, val);
    add(K::Label, "", {303, 53, 174, 8}, QStringLiteral("Nosso Número"));
    add(K::Label, "txtNossoNumeroEntrega", {303, 61, 174, 11}, {}, val, false, R);
    add(K::HLine, "", {0, 74, 480, 0});
    add(K::Label, "", {3, 75, 84, 8}, QStringLiteral("Vencimento"));
    add(K::Label, "txtDataVencimentoEntrega", {3, 83, 84, 11}, {}, val, true);
    add(K::VLine, "", {90, 74, 0, 22});
    add(K::Label, "", {93, 75, 104, 8}, QStringLiteral("N. do Documento"));
    add(K::Label, "txtNumeroDocumentoEntrega", {93, 83, 104, 11}, {}, val);
    add(K::VLine, "", {200, 74, 0, 22});
    add(K::Label, "", {203, 75, 64, 8}, QStringLiteral("Espécie Moeda"));
    add(K::Label, "txtEspecieMoedaEntrega", {203, 83, 64, 11}, {}, val);
    add(K::VLine, "", {270, 74, 0, 22});
    add(K::Label, "", {273, 75, 104, 8}, QStringLiteral("Valor do Documento"));
    add(K::Label, "txtValorDocumentoEntrega", {273, 83, 104, 11}, {}, val, true, R);
    add(K::VLine, "", {380, 74, 0, 22});
    add(K::Label, "", {383, 75, 94, 8}, QStringLiteral("Data Processamento"));
    add(K::Label, "txtDataProcessamentoEntrega", {383, 83, 94, 11}, {}, val);
    add(K::HLine, "", {0, 96, 480, 0});
    add(K::Label, "lblLocalPagamentoEntrega", {3, 97, 474, 8}, QStringLiteral("Local de Pagamento"));
    add(K::Label, "txtLocalPagamentoEntrega", {3, 105, 474, 11}, {}, val);
    add(K::HLine, "", {0, 118, 480, 0});
    add(K::Label, "", {3, 119, 474, 8}, QStringLiteral("Recebi(emos) o bloqueto"));
    add(K::Label, "", {3, 131, 94, 8}, QStringLiteral("Data"));
    add(K::VLine, "", {100, 128, 0, 32});
    add(K::Label, "", {103, 131, 194, 8}, QStringLiteral("Assinatura"));
    add(K::VLine, "", {300, 128, 0, 32});
    add(K::Label, "", {303, 131, 74, 8}, QStringLiteral("Data"));
    add(K::VLine, "", {380, 128, 0, 32});
    add(K::Label, "", {383, 131, 94, 8}, QStringLiteral("Entregador"));
    add(K::HLine, "", {0, 128, 480, 0});
    add(K::Frame, "", {484, 30, 234, 130});
    add(K::Label, "", {487, 32, 228, 8}, QStringLiteral("Motivos de não entrega(para uso da empresa entregadora)"));
    // These char strings carry accents and are decoded with fromUtf8 below; the Latin-1 conversion
    // used for control names would garble words such as "Não". Their order decides their place:
    // the first five fill the left column, the other four the right.
    const char* motivos[] = {"(  ) Mudou-se",
                             "(  ) Recusado",
                             "(  ) Desconhecido",
                             "(  ) Ausente",
                             "(  ) Não Procurado",
                             "(  ) Endereço insuficiente",
                             "(  ) Não existe n. indicado",
                             "(  ) Falecido",
                             "(  ) Outros(anotar no verso)"};
    // The bound 9 must match the list above. Item 6 lands in the right column at x 596, y 48 + (6
    // % 5) * 20 = 68, level with item 1 on the left. The lowest, item 4, ends at 128 + 10 = 138,
    // inside the frame that closes at 160.
    for (int i = 0; i < 9; ++i)
        add(K::Label, "", {i < 5 ? 490.0 : 596.0, 48.0 + (i % 5) * 20, 119, 10}, QString::fromUtf8(motivos[i]), 6.5);
}

// The boxes of the three boxed sections, with the headers and the bottoms that differ.
void secoes(std::vector<SlipControl>& c)
{
    // Each grid row gives up to three controls with the same rectangle, which works because
    // coordinates count from each band's own top. Moving a box in the table therefore moves it in
    // each section that has it.
    for (const Row& r : grade)
        for (int s = 0; s < 3; ++s)
            if (r.names[s])
                c.push_back(at(Pagador + s, r.kind, QString::fromLatin1(r.names[s]), {r.x, r.y, r.w, r.h},
                               QString::fromUtf8(r.caption), r.pt, r.bold, r.align));
    // payer receipt: the caption or the typeable line at the right of the header; the cheque note
    c.push_back(at(Pagador, K::Label, QStringLiteral("lblReciboPagador"), {226, 2, 200, 9}, {}, 7, true));
    // Overlaps lblReciboSacado from x 478 on, at the same height. Forms that do without this line
    // remove it by its exact name, which leaves txtLinhaDigitavel3 of the compensation slip in
    // place.
    c.push_back(at(Pagador, K::Label, QStringLiteral("txtLinhaDigitavel"), {226, 12, 492, 16}, {}, 10.5, true, R));
    c.push_back(at(Pagador, K::Label, QStringLiteral("lblReciboSacado"), {478, 12, 240, 14},
                   QStringLiteral("Recibo do Pagador"), 10, true, R));
    c.push_back(at(Pagador, K::Label, {}, {478, 290, 240, 9}, QStringLiteral("Autenticação mecânica"), 7, false, R));
    const char* cheque[] = {"Recebimento através do cheque núm.                             do banco",
                            "Esta quitação só terá validade após o pagamento do cheque pelo", "banco pagador."};
    for (int i = 0; i < 3; ++i)
        c.push_back(at(Pagador, K::Label, {}, {3, 292.0 + i * 10, 400, 9}, QString::fromUtf8(cheque[i]), 6.5));
    // registration copy
    c.push_back(at(Registro, K::Label, {}, {478, 12, 240, 14}, QStringLiteral("Ficha de Registro"), 10, true, R));
    // compensation slip: the typeable line, the caption and the barcode
    c.push_back(at(Compensacao, K::Label, QStringLiteral("txtLinhaDigitavel3"), {226, 12, 492, 16}, {}, 10.5, true, R));
    c.push_back(at(Compensacao, K::Label, {}, {418, 290, 300, 9},
                   QStringLiteral("Autenticação mecânica - Ficha de Compensação"), 7, true, R));
    // setCodigoBarras() and the compensation band's before-print handler work on the control of
    // this name, so the spelling must stay. At 96 units an inch the height of 49 is about 13 mm
    // (49 / 96 * 25.4 = 12.96).
    c.push_back(at(Compensacao, K::Image, QStringLiteral("imgCodigoBarras3"), {0, 316, 415, 49}));
}

// Marks stacked at the header's left edge, in front of nothing until the filler says so.
const QRectF logoRect(0, 4, 150, 24);
// The marks printed beside the bank's name (399, 356) sit right of the code instead.
const QRectF logoAoLadoDoNome(226, 4, 80, 24);

// All four entries of imagens must be given, because the test reads the first character: a section
// without a mark needs "", not a missing entry. Inserting at the front shifts the vector, so
// references from achar() don't survive this call, and the mark inserted last comes first in the
// table.
void logos(std::vector<SlipControl>& c, const std::vector<LogoBanco>& bancos)
{
    for (const LogoBanco& l : bancos) {
        // Comparing through string_view goes by text, where two char pointers would compare
        // addresses. For these two banks the mark starts at x 226, right of the rule at 220, and
        // leaves the name label at 0 to 150 free; the others share logoRect and lie on top of one
        // another.
        const bool comNome = l.codigo == std::string_view("399") || l.codigo == std::string_view("356");
        for (int s = 0; s < 4; ++s)
            if (l.imagens[s][0])
                // First in the table: behind the name labels until a filler brings it forward.
                c.insert(c.begin(),
                         at(s, K::Logo, QString::fromLatin1(l.imagens[s]), comNome ? logoAoLadoDoNome : logoRect,
                            QString::fromUtf8(l.marca)));
    }
}

// Matches the exact name in every band. A name that isn't in the table is passed over silently, so
// a misspelt one leaves its control in place; an empty name would match all the unnamed lines and
// captions.
void remover(std::vector<SlipControl>& c, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        std::erase_if(c, [n](const SlipControl& s) { return s.name == QLatin1String(n); });
}

// The name must be in the table, because the search result is dereferenced directly. The reference
// points into the vector, so finish with it before a control is added or removed.
SlipControl& achar(std::vector<SlipControl>& c, const char* name)
{
    return *std::find_if(c.begin(), c.end(), [name](const SlipControl& s) { return s.name == QLatin1String(name); });
}

/// Moves the controls of a band at or below `y` down by `dy`; lines and frames across `y` grow.
void deslocar(std::vector<SlipControl>& c, int band, double y, double dy)
{
    for (SlipControl& s : c) {
        if (s.band != band)
            continue;
        // With y 88 and dy 21, the rule at 88 goes to 109, the upright from 30 to 232 stretches to
        // 253 and the frame from 30 to 272 stretches to 293; a control that ends at or above 88
        // stays. Geometry decides, not kind, so a label crossing y would be stretched too.
        if (s.rect.top() >= y)
            s.rect.translate(0, dy);
        else if (s.rect.bottom() > y)
            s.rect.setBottom(s.rect.bottom() + dy);
    }
}

// The argument order fixes the band indexes: it must line up with the Secao values 0 to 3 that the
// controls carry in band. Marks are left to the callers, since each form picks its own.
SlipLayout geral(SlipBand e, SlipBand p, SlipBand r, SlipBand b)
{
    SlipLayout l{{e, p, r, b}, {}};
    comprovanteEntrega(l.controls);
    secoes(l.controls);
    return l;
}

SlipLayout bandasTBoleto()
{
    // Each top is the previous top plus the previous height: 19 + 187 = 206, 206 + 367 = 573, 573
    // + 339 = 912. Changing a height means changing the tops of the bands after it.
    return geral({QStringLiteral("QRBandComprovanteEntrega"), report::BandKind::Title, 19, 187},
                 {QStringLiteral("QRSubDetail1"), report::BandKind::SubDetail, 206, 367},
                 {QStringLiteral("QRFichaRegistro"), report::BandKind::SubDetail, 573, 339},
                 {QStringLiteral("bandDetalhe"), report::BandKind::Summary, 912, 378});
}

} // namespace

// Built on the first call and shared from then on. The order counts: TBoletoSemRegistro() takes
// entries 0 and 1, so 399 and 356 must stay first. The names follow no single pattern
// (imgNomeBanco03, imgNomebancoFibra2) and must be kept letter for letter, as controls are found
// by exact name.
const std::vector<LogoBanco>& logosTBoleto()
{
    static const std::vector<LogoBanco> bancos{
        {"399", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"}, "HSBC"},
        {"356", {"imgNomeBancoEntregaReal", "imgNomeBancoReal", "imgNomeBancoReal2", "imgNomeBancoReal3"}, "Real"},
        {"748",
         {"imgNomeBancoEntregaSicredi", "imgNomeBancoSicredi", "imgNomeBancoSicredi2", "imgNomeBancoSicredi3"},
         "Sicredi"},
        {"341", {"imgNomeBancoEntregaItau", "imgNomeBancoItau", "imgNomeBancoItau2", "imgNomeBancoItau3"}, "Itaú"},
        {"653",
         {"imgNomeBancoEntregaVoiter", "imgNomeBancoVoiter", "imgNomeBancoVoiter2", "imgNomeBancoVoiter3"},
         "Voiter"},
        {"033",
         {"imgNomeBancoEntregaSantander", "imgNomeBancoSantander", "imgNomeBancoSantander2", "imgNomeBancoSantander3"},
         "Santander"},
        {"246", {"imgNomeBancoEntregaABC", "imgNomeBancoABC", "imgNomeBancoABC2", "imgNomeBancoABC3"}, "ABC"},
        {"212",
         {"imgNomeBancoEntregaOriginal", "imgNomeBancoOriginal", "imgNomeBancoOriginal2", "imgNomeBancoOriginal3"},
         "Original"},
        {"756",
         {"imgNomeBancoEntregaSicoob", "imgNomeBancoSicoob", "imgNomeBancoSicoob2", "imgNomeBancoSicoob3"},
         "Sicoob"},
        {"707", {"", "imgNomeBancoDaycoval1", "imgNomeBancoDaycoval2", "imgNomeBancoDaycoval3"}, "Daycoval"},
        {"224", {"", "imgNomeBancoFibra1", "imgNomebancoFibra2", "imgNomeBancoFibra3"}, "Fibra"},
        {"643", {"imgNomeBancoEntregaPine", "imgNomeBancoPine1", "imgNomeBancoPine2", "imgNomeBancoPine3"}, "Pine"},
        {"329", {"imgNomeBancoEntregaQI", "imgNomeBancoQI", "imgNomeBancoQI2", "imgNomeBancoQI3"}, "QI"},
        {"604",
         {"imgNomeBancoEntregaIndustrial", "imgNomeBancoIndustrial", "imgNomeBancoIndustrial2",
          "imgNomeBancoIndustrial3"},
         "Industrial"},
        {"457", {"imgNomeBancoEntregaUY3", "imgNomeBancoUY3", "imgNomeBancoUY32", "imgNomeBancoUY33"}, "UY3"},
        {"094",
         {"imgNomeBancoEntregaFinaxis", "imgNomeBancoFinaxis", "imgNomeBancoFinaxis2", "imgNomeBancoFinaxis3"},
         "Finaxis"},
    };
    return bancos;
}

SlipLayout TBoleto()
{
    SlipLayout l = bandasTBoleto();
    // One form holds the marks of all sixteen banks: 14 in the delivery receipt, where 707 and 224
    // have none, and 16 in each other section, 62 controls in all.
    logos(l.controls, logosTBoleto());
    return l;
}

SlipLayout TBoleto021()
{
    SlipLayout l = bandasTBoleto();
    std::vector<SlipControl>& c = l.controls;
    // The mark takes the place of the bank's name: logoRect covers x 0 to 150, the same span as
    // these labels.
    remover(c, {"txtNomeBancoEntrega", "txtNomeBanco", "txtNomeBanco2", "txtNomeBanco3"});
    logos(c,
          {{"021",
            {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1", "imgNomeBancoBanestes2", "imgNomeBancoBanestes3"},
            "Banestes"}});
    achar(c, "lblLocalPagamento").caption =
        QStringLiteral("Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)");
    achar(c, "lblLocalPagamento2").caption = achar(c, "lblLocalPagamento").caption;
    achar(c, "lblLocalPagamento3").caption = achar(c, "lblLocalPagamento").caption;
    // The key under the instruction memo, across its box.
    const char* chaves[] = {"txtChaveASBACE1", "txtChaveASBACE2", "txtChaveASBACE3"};
    // The key spans the instruction column and ends at 222 + 10 = 232, on the rule that closes the
    // box. The loop covers the boxed sections, so the delivery receipt gets no key.
    for (int s = 0; s < 3; ++s)
        c.push_back(at(Pagador + s, K::Label, QString::fromLatin1(chaves[s]), {3, 222, 534, 10},
                       QStringLiteral("CHAVE ASBACE"), 7, true));
    return l;
}

SlipLayout TBoleto104()
{
    // The payer receipt is 390 high against 367 in the general form. The 23 extra units hold the
    // contact lines, which end at 362 + 28 = 390, and push the two bands after it down to 596 and
    // 935.
    SlipLayout l = geral({QStringLiteral("QRBandComprovanteEntrega"), report::BandKind::Title, 19, 187},
                         {QStringLiteral("QRSubDetail1"), report::BandKind::SubDetail, 206, 390},
                         {QStringLiteral("QRFichaRegistro"), report::BandKind::SubDetail, 596, 339},
                         {QStringLiteral("bandDetalhe"), report::BandKind::Summary, 935, 380});
    std::vector<SlipControl>& c = l.controls;
    logos(c, {{"104", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco3"}, "CAIXA"}});
    // No CIP box: the bank-use box takes its place.
    remover(c, {"txtCIP", "txtCip2", "txtCIP3", "txtLinhaDigitavel", "lblReciboPagador"});
    // The CIP caption and its left rule have no name, so text and x position pick them out.
    // Comparing doubles with == works because both sides come from the same whole-number literals,
    // and no other upright of the boxed sections stands at x 80.
    std::erase_if(c, [](const SlipControl& s) {
        return s.band != Entrega
            && ((s.caption == u"CIP" && s.rect.left() == 83) || (s.kind == K::VLine && s.rect.left() == 80));
    });
    // The text widens into the freed box: 3 + 104 = 107, just short of the rule at 110.
    for (const char* u : {"txtUsoBanco", "txtUsoBanco2", "txtUsoBanco3"})
        achar(c, u).rect.setWidth(104);
    // The typeable line in the payer receipt's header, the caption at its right.
    c.push_back(at(Pagador, K::Label, QStringLiteral("txtLinhaDigitavel4"), {224, 12, 380, 16}, {}, 9, true));
    // The typeable line ends at 224 + 380 = 604, so the caption is narrowed to run from 606 to 606
    // + 112 = 718. The reference is used up before the next push_back, which may move the vector's
    // storage.
    SlipControl& recibo = achar(c, "lblReciboSacado");
    recibo.rect = {606, 14, 112, 12};
    recibo.pointSize = 8;
    // The bank's contacts under the payer receipt.
    // The bank's customer service, hearing-impaired line and ombudsman, as its slips print them.
    c.push_back(at(Pagador, K::Memo, QStringLiteral("QRMemo1"), {0, 362, W, 28},
                   QStringLiteral("SAC CAIXA: 0800 726 0101 (informações, reclamações, sugestões e elogios)\n"
                                  "Para pessoas com deficiência auditiva ou de fala: 0800 726 2492\n"
                                  "Ouvidoria: 0800 725 7474 - caixa.gov.br"),
                   6, false, C));
    // TBoleto104's constructor looks this control up by name to switch it off; without it
    // control() would throw and the form couldn't be made.
    c.push_back(at(Compensacao, K::Image, QStringLiteral("imgNomeBancox3"), logoRect));
    return l;
}

SlipLayout TBoletoSemRegistro()
{
    // The payer receipt is 388 high against 367 in the general form. The difference of 21 is the
    // dy passed to deslocar() below, and the later tops move by it too, from 573 to 594 and from
    // 912 to 933. These numbers must change together.
    SlipLayout l = geral({QStringLiteral("QRBandComprovanteEntrega"), report::BandKind::Title, 19, 187},
                         {QStringLiteral("QRSubDetail1"), report::BandKind::SubDetail, 206, 388},
                         {QStringLiteral("QRFichaRegistro"), report::BandKind::SubDetail, 594, 339},
                         {QStringLiteral("bandDetalhe"), report::BandKind::Summary, 933, 378});
    std::vector<SlipControl>& c = l.controls;
    logos(c, {logosTBoleto()[0], logosTBoleto()[1]});
    remover(c,
            {"txtCIP", "txtCip2", "txtCIP3", "txtEnderecoCedente", "txtEnderecoCedente2", "txtEnderecoCedente3",
             "txtLinhaDigitavel", "lblReciboPagador"});
    // Fixed captions here: the filler leaves them.
    for (const char* n : {"lblOutrasDeducoes", "lblOutrasDeducoes2", "lblOutrasDeducoes3", "lblOutrosAcrescimos",
                          "lblOutrosAcrescimos2", "lblOutrosAcrescimos3"})
        achar(c, n).name.clear();
    // The instalment under its caption inside the due-date box.
    const char* parcelas[] = {"txtParcela", "txtParcela2", "txtParcela3"};
    for (int s = 0; s < 3; ++s) {
        const int b = Pagador + s;
        // Splits the due-date box: the date now ends at 543 + 112 = 655, the new rule stands at
        // 658, and the instalment runs from 661 to 715, the box's former right edge.
        achar(c,
              s == 0       ? "txtDataVencimento"
                  : s == 1 ? "txtDataVencimento2"
                           : "txtDataVencimento3")
            .rect.setWidth(112);
        c.push_back(at(b, K::VLine, {}, {658, 30, 0, 28}));
        c.push_back(at(b, K::Label, {}, {661, 31, 54, 8}, QStringLiteral("Parcela")));
        c.push_back(at(b, K::Label, QString::fromLatin1(parcelas[s]), {661, 42, 54, 12}, {}, 9, true, R));
    }
    // The payer receipt: the beneficiary's address under the name, the unregistered header.
    deslocar(c, Pagador, 88, 21);
    achar(c, "lblNomeCedente").rect.moveTop(59);
    achar(c, "txtNomeCedente").rect.moveTop(68);
    // These lines are added after deslocar() because the one at y 93 would count as below 88 and
    // be moved as well. The shift took the rule from 88 to 109, so the second line, ending at 93 +
    // 11 = 104, fits above it.
    c.push_back(at(Pagador, K::Label, QStringLiteral("txtCedenteRuaNumeroComplementoBairro"), {8, 81, 530, 11}, {}, 7));
    c.push_back(at(Pagador, K::Label, QStringLiteral("txtCedenteCEPEstado"), {8, 93, 530, 11}, {}, 7));
    c.push_back(
        at(Pagador, K::Label, {}, {310, 12, 260, 14}, QStringLiteral("CNR - COBRANÇA NÃO REGISTRADA"), 9, true, C));
    achar(c, "lblReciboSacado").caption = QStringLiteral("Recibo do Sacado");
    // Given in final coordinates: the shift took the authentication caption from 290 to 311, so it
    // ends at 320 and this one follows at 324.
    c.push_back(at(Pagador, K::Label, {}, {478, 324, 240, 9}, QStringLiteral("Para Uso do Banco"), 7, false, R));
    return l;
}

} // namespace bankslips::layouts
