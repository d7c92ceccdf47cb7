#pragma once
// The layout tables of the four slip forms.
#include "bankslips/forms/SlipForm.h"

namespace bankslips::layouts {

/// Sections of a slip form, the band index of SlipControl.
enum Secao { Entrega = 0, Pagador = 1, Registro = 2, Compensacao = 3 };

SlipLayout TBoleto();
SlipLayout TBoleto021();
SlipLayout TBoleto104();
SlipLayout TBoletoSemRegistro();

/// The layout with every logo's mark drawn in it.
SlipLayout desenhaMarcas(SlipLayout layout);

/// A form kind's layout, marks drawn, made once: each form of the kind copies it, and drawing
/// the marks of every bank was most of the cost of making a form.
template <SlipLayout (*Make)()> const SlipLayout& comMarcas()
{
    static const SlipLayout layout = desenhaMarcas(Make());
    return layout;
}

/// The sixteen banks with logo images in the general form: code, the logo of each section
/// (empty where the section has none) and the mark's text.
struct LogoBanco {
    const char* codigo;
    const char* imagens[4];
    const char* marca;
};
const std::vector<LogoBanco>& logosTBoleto();

} // namespace bankslips::layouts
