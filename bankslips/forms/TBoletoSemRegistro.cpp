// The slip form of bank 399's unregistered collection (CNR): instalment boxes, no species or acceptance.
#include "bankslips/forms/TBoletoSemRegistro.h"

#include "bankslips/forms/SlipLayouts_p.h"

namespace bankslips {

TBoletoSemRegistro::TBoletoSemRegistro() : SlipForm(layouts::comMarcas<layouts::TBoletoSemRegistro>()) {}

} // namespace bankslips
